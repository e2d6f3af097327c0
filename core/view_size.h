#pragma once

#include <cstdint>

struct ViewSize
{
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t widthPow2 = 0;
    uint32_t heightPow2 = 0;
};

// The largest 16:9 box inside the client area, as whole pixels, and each side raised to a power of two.
// An empty or minimised client area (a side of 0) gives an empty view.
ViewSize ComputeViewSize(uint32_t clientWidth, uint32_t clientHeight);
// The next power of two at or above value (0 stays 0).
uint32_t NextPowerOfTwo(uint32_t value);
