#pragma once

#include <cstdint>

// Top, left, bottom, right in pixels; bottom and right are exclusive.
struct ImageRect
{
    int32_t top = 0;
    int32_t left = 0;
    int32_t bottom = 0;
    int32_t right = 0;

    int32_t Width() const { return right - left; }
    int32_t Height() const { return bottom - top; }
    bool operator==(const ImageRect&) const = default;
};

// A 32-bit image of words 0xAARRGGBB, rows packed without gaps. It either owns its pixels (from the
// memory pool) or wraps someone else's (a locked surface, for instance) and then never frees them.
class qoImage
{
public:
    // Larger pictures are refused so width x height x 4 always fits the 32-bit byte size.
    static constexpr uint32_t kMaxDimension = 16384;

    qoImage() = default;
    ~qoImage();
    qoImage(const qoImage&) = delete;
    qoImage& operator=(const qoImage&) = delete;

    // Allocates width x height words (contents undefined). A size beyond kMaxDimension leaves the
    // image empty and returns false.
    bool Create(uint32_t width, uint32_t height);
    // Wraps pixels owned elsewhere; the image will not free them.
    void Wrap(uint32_t* pixels, uint32_t width, uint32_t height);
    // Exchanges everything with another image (used to hand over a finished decode).
    void Swap(qoImage& other);
    void Free();

    void Clear();
    uint32_t GetPixel(uint32_t x, uint32_t y) const { return pixels_[y * width_ + x]; }
    void SetPixel(uint32_t x, uint32_t y, uint32_t colour) { pixels_[y * width_ + x] = colour; }

    void FlipVertical();
    void Blit(const qoImage& source, ImageRect sourceRect, int32_t x, int32_t y);
    void ScaledBlit(const qoImage& source, const ImageRect& sourceRect, const ImageRect& destRect);
    // This image must already be created at half the source's size (halves truncated).
    void HalfSize(const qoImage& source);
    void Sharpen();
    ImageRect TrimBounds() const;
    bool HasTransparency() const;
    uint32_t ByteSize() const { return width_ * height_ * 4; }

    uint32_t Width() const { return width_; }
    uint32_t Height() const { return height_; }
    bool Owns() const { return owns_; }
    uint32_t* Pixels() { return pixels_; }
    const uint32_t* Pixels() const { return pixels_; }

private:
    uint32_t width_ = 0;
    uint32_t height_ = 0;
    bool owns_ = true;
    uint32_t* pixels_ = nullptr;
};
