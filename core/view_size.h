#pragma once

// The largest 16:9 area that fits a client area of width x height, as whole pixels.
// An empty or minimised client area (a side of 0) gives an empty view.
inline void ViewSizeOf(int width, int height, int& viewWidth, int& viewHeight)
{
    if (width <= 0 || height <= 0)
    {
        viewWidth = 0;
        viewHeight = 0;
        return;
    }
    if (static_cast<float>(width) / static_cast<float>(height) * 0.5625f <= 1.0f)
    {
        viewWidth = width;
        viewHeight = static_cast<int>(static_cast<float>(width) * 0.0625f * 9.0f);
    }
    else
    {
        viewHeight = height;
        viewWidth = static_cast<int>(static_cast<float>(height) * 0.11111111f * 16.0f);
    }
}
