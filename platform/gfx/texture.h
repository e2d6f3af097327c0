#pragma once

#include "platform/gfx/types.h"

#include <cstdint>
#include <vector>

namespace gfx
{
// A 2D texture of one level, optionally a render target. Pixels cross this interface as 32-bit words
// 0xAARRGGBB, rows top first (row 0 is the row that clip y = +1 renders to).
class Texture
{
public:
    Texture(uint32_t width, uint32_t height, Format format, bool renderTarget)
        : width_(width), height_(height), format_(format), renderTarget_(renderTarget)
    {
    }
    virtual ~Texture() = default;
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    uint32_t Width() const { return width_; }
    uint32_t Height() const { return height_; }
    Format GetFormat() const { return format_; }
    bool IsRenderTarget() const { return renderTarget_; }

    // Writes a width x height block at (left, top); pitch is the distance between source rows in words.
    // False when the block is not inside the texture or the upload fails.
    virtual bool Upload(uint32_t left, uint32_t top, uint32_t width, uint32_t height, const uint32_t* pixels,
                        uint32_t pitch) = 0;
    // The whole level, Width() x Height() words; X8R8G8B8 texels read with alpha 0xFF.
    virtual bool ReadBack(std::vector<uint32_t>& pixels) = 0;

private:
    uint32_t width_;
    uint32_t height_;
    Format format_;
    bool renderTarget_;
};
} // namespace gfx
