/*
 * Derives the view size from the client area, with each side also rounded up to a power of two.
 */
#include "graphics/view_size.h"

#include "core/view_size.h"

uint32_t NextPowerOfTwo(uint32_t value)
{
    // Subtracting one first keeps exact powers unchanged: 8 gives 8, 600 gives 1024, and 0 wraps
    // round and comes back as 0.
    value -= 1;
    value |= value >> 1;
    value |= value >> 2;
    value |= value >> 4;
    value |= value >> 8;
    value |= value >> 16;
    return value + 1;
}

ViewSize ComputeViewSize(uint32_t clientWidth, uint32_t clientHeight)
{
    int width = 0;
    int height = 0;
    ViewSizeOf(int(clientWidth), int(clientHeight), width, height);
    ViewSize view;
    view.width = uint32_t(width);
    view.height = uint32_t(height);
    view.widthPow2 = NextPowerOfTwo(view.width);
    view.heightPow2 = NextPowerOfTwo(view.height);
    return view;
}
