/*
 * Implements an image that either owns or wraps 32-bit pixels, along with its pixel operations:
 * clipped copies, box-filtered scaling, 2x2 halving, a small sharpening filter, trimming to the
 * non-transparent area and an alpha test. Owned pixels come from the memory pool and go back in
 * Free, which the destructor, Create and Wrap call first. The filters treat the four 8-bit lanes
 * of each word alike, alpha included, working on floats in 0..1.
 */
#include "graphics/image.h"

#include "core/memory_pool.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace
{
float Channel(uint32_t word, int shift)
{
    return static_cast<float>((word >> shift) & 0xFF) / 255.0f;
}

// Scaled by 255, truncated toward zero, taken as 16 bits and clamped: how colours leave floats here.
uint32_t ToByte(float value)
{
    // Example: 1.2 gives 306 and clamps to 255; -0.1 gives -25 and clamps to 0.
    const int16_t v = static_cast<int16_t>(static_cast<int32_t>(value * 255.0f));
    return static_cast<uint32_t>(std::clamp<int32_t>(v, 0, 255));
}
} // namespace

qoImage::~qoImage()
{
    Free();
}

void qoImage::Free()
{
    if (owns_ && pixels_ != nullptr)
        PoolFree(pixels_);
    pixels_ = nullptr;
    width_ = 0;
    height_ = 0;
    // Reset to owning so that a later Create on this object frees its own buffer.
    owns_ = true;
}

bool qoImage::Create(uint32_t width, uint32_t height)
{
    Free();
    if (width > kMaxDimension || height > kMaxDimension)
        return false;
    const size_t bytes = static_cast<size_t>(width) * height * 4;
    // A zero width or height allocates nothing and leaves the pixels null, while the other
    // dimension is still recorded.
    if (bytes != 0)
    {
        pixels_ = static_cast<uint32_t*>(PoolAlloc(bytes));
        if (pixels_ == nullptr)
            return false;
    }
    width_ = width;
    height_ = height;
    owns_ = true;
    return true;
}

void qoImage::Wrap(uint32_t* pixels, uint32_t width, uint32_t height)
{
    Free();
    pixels_ = pixels;
    width_ = width;
    height_ = height;
    owns_ = false;
}

void qoImage::Swap(qoImage& other)
{
    std::swap(width_, other.width_);
    std::swap(height_, other.height_);
    // The owning flag travels with its buffer, so each destructor frees only what its image owns.
    std::swap(owns_, other.owns_);
    std::swap(pixels_, other.pixels_);
}

void qoImage::Clear()
{
    if (pixels_ != nullptr)
        std::memset(pixels_, 0, static_cast<size_t>(width_) * height_ * 4);
}

void qoImage::FlipVertical()
{
    if (height_ < 2)
        return;
    // Row y swaps with row height-1-y; for height 5 that pairs 0 with 4 and 1 with 3, and the
    // middle row stays.
    for (uint32_t y = 0; y < height_ / 2; ++y)
        std::swap_ranges(pixels_ + static_cast<size_t>(y) * width_,
                         pixels_ + static_cast<size_t>(y + 1) * width_,
                         pixels_ + static_cast<size_t>(height_ - 1 - y) * width_);
}

void qoImage::Blit(const qoImage& source, ImageRect r, int32_t x, int32_t y)
{
    const int64_t w = width_;
    const int64_t h = height_;
    if (x >= w || y >= h)
        return;
    // Work in 64 bits so hostile rectangles cannot wrap.
    int64_t sl = r.left, st = r.top, sr = r.right, sb = r.bottom;
    int64_t dx = x, dy = y;
    // A negative destination offset cuts the same amount off the source's left or top: x = -3 with
    // source left 0 copies source column 3 into column 0.
    if (dx < 0)
    {
        sl -= dx;
        dx = 0;
    }
    if (dy < 0)
    {
        st -= dy;
        dy = 0;
    }
    // A negative source edge does the opposite and pushes the destination right or down by that
    // much.
    if (sl < 0)
    {
        dx -= sl;
        sl = 0;
    }
    if (st < 0)
    {
        dy -= st;
        st = 0;
    }
    if (dx >= w || dy >= h)
        return;
    // The copy width is limited by the source rectangle, the room left in this image and the
    // source's own width; right and bottom stay exclusive.
    sr = std::min({sr, w - dx + sl, static_cast<int64_t>(source.width_)});
    sb = std::min({sb, h - dy + st, static_cast<int64_t>(source.height_)});
    if (sr <= sl || sb <= st)
        return;
    const size_t rowWords = static_cast<size_t>(sr - sl);
    // Whole rows are copied word for word, alpha included, with no blending.
    for (int64_t row = 0; row < sb - st; ++row)
        std::memcpy(pixels_ + (dy + row) * w + dx, source.pixels_ + (st + row) * source.width_ + sl,
                    rowWords * 4);
}

void qoImage::ScaledBlit(const qoImage& source, const ImageRect& s, const ImageRect& d)
{
    // Each destination pixel averages the source area it maps to, and weights every overlapping
    // source pixel by the part of it that is covered. Example: a source 4 pixels wide drawn into 2
    // destination pixels gives destination x = 0 the span 0 to 2, so source pixels 0 and 1 each
    // weigh 1.
    const float dw = static_cast<float>(d.Width());
    const float dh = static_cast<float>(d.Height());
    const float sw = static_cast<float>(s.Width());
    const float sh = static_cast<float>(s.Height());
    if (dw <= 0.0f || dh <= 0.0f)
        return;
    // Destination rows and columns are clipped to this image and to non-negative coordinates.
    for (int32_t y = std::max(d.top, 0); y < d.bottom && y < static_cast<int64_t>(height_); ++y)
    {
        const float y0 = static_cast<float>(y - d.top) / dh * sh + static_cast<float>(s.top);
        const float y1 = y0 + sh / dh;
        for (int32_t x = std::max(d.left, 0); x < d.right && x < static_cast<int64_t>(width_); ++x)
        {
            const float x0 = static_cast<float>(x - d.left) / dw * sw + static_cast<float>(s.left);
            const float x1 = x0 + sw / dw;
            float sum[4] = {0, 0, 0, 0};
            float total = 0.0f;
            // Only source pixels inside the source image contribute, so the loops stop at its edges.
            const int64_t pyEnd = std::min<int64_t>(static_cast<int64_t>(y1), int64_t{source.height_} - 1);
            const int64_t pxEnd = std::min<int64_t>(static_cast<int64_t>(x1), int64_t{source.width_} - 1);
            for (int64_t py = std::max<int64_t>(static_cast<int64_t>(y0), 0); py <= pyEnd; ++py)
            {
                // This is the overlap of the pixel's unit span with [y0, y1); a pixel touched only
                // at its edge weighs 0.
                const float oy = std::max(0.0f, std::min(static_cast<float>(py + 1), y1) -
                                                    std::max(static_cast<float>(py), y0));
                for (int64_t px = std::max<int64_t>(static_cast<int64_t>(x0), 0); px <= pxEnd; ++px)
                {
                    const float ox = std::max(0.0f, std::min(static_cast<float>(px + 1), x1) -
                                                        std::max(static_cast<float>(px), x0));
                    const float weight = ox * oy;
                    const uint32_t word =
                        source.GetPixel(static_cast<uint32_t>(px), static_cast<uint32_t>(py));
                    for (int c = 0; c < 4; ++c)
                        sum[c] += Channel(word, c * 8) * weight;
                    total += weight;
                }
            }
            // When no source pixel is covered, the sums stay 0 and the pixel is written as 0.
            if (total > 0.001f)
                for (float& v : sum)
                    v /= total;
            uint32_t out = 0;
            for (int c = 0; c < 4; ++c)
                out |= static_cast<uint32_t>(std::clamp(static_cast<int32_t>(sum[c] * 255.0f), 0, 255))
                       << (c * 8);
            SetPixel(static_cast<uint32_t>(x), static_cast<uint32_t>(y), out);
        }
    }
}

void qoImage::HalfSize(const qoImage& source)
{
    // Only the part that fits both images is filled; an odd last source row or column is dropped.
    const uint32_t w = std::min(width_, source.width_ / 2);
    const uint32_t h = std::min(height_, source.height_ / 2);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
        {
            const uint32_t a = source.GetPixel(2 * x, 2 * y);
            const uint32_t b = source.GetPixel(2 * x + 1, 2 * y);
            const uint32_t c = source.GetPixel(2 * x, 2 * y + 1);
            const uint32_t e = source.GetPixel(2 * x + 1, 2 * y + 1);
            uint32_t out = 0;
            for (int shift = 0; shift < 32; shift += 8)
            {
                const uint32_t sum = ((a >> shift) & 0xFF) + ((b >> shift) & 0xFF) + ((c >> shift) & 0xFF) +
                                     ((e >> shift) & 0xFF);
                // The four lane values are averaged with truncation: 255, 255, 255 and 0 give 765
                // >> 2 = 191.
                out |= (sum >> 2) << shift;
            }
            SetPixel(x, y, out);
        }
}

void qoImage::Sharpen()
{
    if (pixels_ == nullptr)
        return;
    // Neighbours are read from a copy so that pixels already sharpened do not feed later ones; if
    // the copy cannot be made, the image stays as it was.
    qoImage copy;
    if (!copy.Create(width_, height_))
        return;
    copy.Blit(*this, ImageRect{0, 0, static_cast<int32_t>(height_), static_cast<int32_t>(width_)}, 0, 0);
    // Edge neighbours weigh 1, corners 0.3 and the centre 0, so the sum becomes a neighbourhood
    // average.
    static constexpr float kWeights[3][3] = {{0.3f, 1.0f, 0.3f}, {1.0f, 0.0f, 1.0f}, {0.3f, 1.0f, 0.3f}};
    for (uint32_t y = 0; y < height_; ++y)
        for (uint32_t x = 0; x < width_; ++x)
        {
            float sum[4] = {0, 0, 0, 0};
            float total = 0.0f;
            for (int oy = -1; oy <= 1; ++oy)
                for (int ox = -1; ox <= 1; ++ox)
                {
                    const int64_t nx = static_cast<int64_t>(x) + ox;
                    const int64_t ny = static_cast<int64_t>(y) + oy;
                    // At the border only neighbours inside the image count, and the average
                    // divides by their weights alone.
                    if (nx < 0 || ny < 0 || nx >= width_ || ny >= height_)
                        continue;
                    const float weight = kWeights[oy + 1][ox + 1];
                    const uint32_t word = copy.GetPixel(static_cast<uint32_t>(nx), static_cast<uint32_t>(ny));
                    for (int c = 0; c < 4; ++c)
                        sum[c] += Channel(word, c * 8) * weight;
                    total += weight;
                }
            if (total > 0.001f)
                for (float& v : sum)
                    v /= total;
            const uint32_t word = copy.GetPixel(x, y);
            uint32_t out = 0;
            for (int c = 0; c < 4; ++c)
            {
                const float value = Channel(word, c * 8);
                // Each lane moves away from its neighbourhood average by a quarter of the gap: a
                // value of 0.5 against an average of 0.3 gives 0.55, stored as 140.
                out |= ToByte(value + (value - sum[c]) * 0.25f) << (c * 8);
            }
            SetPixel(x, y, out);
        }
}

ImageRect qoImage::TrimBounds() const
{
    // The bounds start inverted and grow only over pixels with non-zero alpha, with max exclusive.
    // A lone opaque pixel at (2, 1) gives left 2, top 1, right 3, bottom 2.
    int64_t minX = static_cast<int64_t>(width_) - 1;
    int64_t minY = static_cast<int64_t>(height_) - 1;
    int64_t maxX = 0;
    int64_t maxY = 0;
    bool any = false;
    for (uint32_t y = 0; y < height_; ++y)
        for (uint32_t x = 0; x < width_; ++x)
            if ((GetPixel(x, y) >> 24) != 0)
            {
                any = true;
                minX = std::min<int64_t>(minX, x);
                minY = std::min<int64_t>(minY, y);
                maxX = std::max<int64_t>(maxX, x + 1);
                maxY = std::max<int64_t>(maxY, y + 1);
            }
    if (!any)
        return ImageRect{};
    maxX = std::min<int64_t>(maxX, width_);
    maxY = std::min<int64_t>(maxY, height_);
    ImageRect r;
    r.bottom = static_cast<int32_t>(maxY);
    r.right = static_cast<int32_t>(maxX);
    r.top = static_cast<int32_t>(std::min(minY, maxY));
    r.left = static_cast<int32_t>(std::min(minX, maxX));
    return r;
}

bool qoImage::HasTransparency() const
{
    // An empty image reports no transparency; any alpha below 0xFF reports some.
    const size_t count = static_cast<size_t>(width_) * height_;
    for (size_t i = 0; i < count; ++i)
        if ((pixels_[i] >> 24) != 0xFF)
            return true;
    return false;
}
