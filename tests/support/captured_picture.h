#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

struct CapturedRgb
{
    int r = 0, g = 0, b = 0;
};

// A window capture read back from the PNG the capture tool wrote (RGB or RGBA), as 0xAARRGGBB words.
struct CapturedPicture
{
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint32_t> pixels;

    uint32_t At(uint32_t x, uint32_t y) const { return pixels[size_t(y) * width + x]; }
    CapturedRgb RgbAt(uint32_t x, uint32_t y) const
    {
        const uint32_t c = At(x, y);
        return {int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF)};
    }
};

bool ReadCapture(const std::filesystem::path& file, CapturedPicture& picture);
