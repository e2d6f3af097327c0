/*
 * Fits a 16:9 view into the client area, keeping the full width when the area is at most 16:9 and
 * the full height otherwise, then rounds each side up to a power of two.
 */
#include "core/view_size.h"

uint32_t NextPowerOfTwo(uint32_t value)
{
    // Subtracting one first keeps exact powers: 8 becomes 7, smears to 7, returns 8; 0 wraps to
    // all ones and back to 0.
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
    ViewSize view;
    if (clientWidth == 0 || clientHeight == 0)
    {
        return view;
    }
    const float width = static_cast<float>(clientWidth);
    const float height = static_cast<float>(clientHeight);
    // For 1920x1200, 1.6 × 0.5625 = 0.9, so the width stays 1920, the height becomes 1920 × 0.0625
    // × 9 = 1080, and both powers are 2048.
    if (width / height * 0.5625f <= 1.0f)
    {
        view.width = clientWidth;
        view.height = static_cast<uint32_t>(static_cast<int>(width * 0.0625f * 9.0f));
    }
    else
    {
        view.height = clientHeight;
        view.width = static_cast<uint32_t>(static_cast<int>(height * 0.11111111f * 16.0f));
    }
    view.widthPow2 = NextPowerOfTwo(view.width);
    view.heightPow2 = NextPowerOfTwo(view.height);
    return view;
}
