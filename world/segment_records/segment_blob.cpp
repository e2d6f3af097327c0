/*
 * Owns one pool buffer per blob: construction zero-fills it, Copy fills it from the caller's
 * bytes, and moves hand the pointer over and leave the source empty. Reset, which the destructor
 * runs, returns the buffer to the pool. SameAs compares presence first, then size and bytes.
 */
#include "world/segment_records/segment_blob.h"

#include "core/memory_pool.h"

#include <cstring>
#include <utility>

SegmentBlob::SegmentBlob(size_t size)
{
    // A zero size still asks for one byte, so a blob of no bytes is still present, with Size 0.
    data_ = static_cast<uint8_t*>(PoolAlloc(size == 0 ? 1 : size));
    if (data_ != nullptr)
    {
        std::memset(data_, 0, size);
        size_ = size;
    }
}

SegmentBlob SegmentBlob::Copy(const void* data, size_t size)
{
    SegmentBlob blob(size);
    if (blob)
    {
        std::memcpy(blob.data_, data, size);
    }
    return blob;
}

SegmentBlob::~SegmentBlob()
{
    Reset();
}

SegmentBlob::SegmentBlob(SegmentBlob&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0))
{
}

SegmentBlob& SegmentBlob::operator=(SegmentBlob&& other) noexcept
{
    if (this != &other)
    {
        Reset();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

void SegmentBlob::Reset()
{
    PoolFree(data_);
    data_ = nullptr;
    size_ = 0;
}

bool SegmentBlob::SameAs(const SegmentBlob& other) const
{
    if (!*this || !other)
    {
        return !*this && !other;
    }
    return size_ == other.size_ && std::memcmp(data_, other.data_, size_) == 0;
}
