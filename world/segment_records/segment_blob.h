#pragma once

#include <cstddef>
#include <cstdint>

// A serialised segment (or block) held in one buffer from the memory pool. Move-only; empty means the
// segment has nothing stored.
class SegmentBlob
{
public:
    SegmentBlob() = default;
    // A zeroed buffer of `size` bytes; empty when the pool cannot supply it.
    explicit SegmentBlob(size_t size);
    static SegmentBlob Copy(const void* data, size_t size);
    ~SegmentBlob();
    SegmentBlob(SegmentBlob&& other) noexcept;
    SegmentBlob& operator=(SegmentBlob&& other) noexcept;
    SegmentBlob(const SegmentBlob&) = delete;
    SegmentBlob& operator=(const SegmentBlob&) = delete;

    uint8_t* Data() { return data_; }
    const uint8_t* Data() const { return data_; }
    size_t Size() const { return size_; }
    explicit operator bool() const { return data_ != nullptr; }
    void Reset();

    // Absent on both sides, or present with the same bytes.
    bool SameAs(const SegmentBlob& other) const;

private:
    uint8_t* data_ = nullptr;
    size_t size_ = 0;
};
