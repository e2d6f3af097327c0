#pragma once

#include <cstdint>

// The reference count of an object that the script engine's garbage collector tracks: the count in the
// low 31 bits, the collector's mark in the top bit. Taking or dropping a reference clears the mark, as
// the collector expects of a live object.
class CollectedRefCount
{
public:
    void AddRef() { word_ = (word_ & kCountMask) + 1; }
    // True when that was the last reference.
    bool Release()
    {
        const uint32_t count = word_ & kCountMask;
        word_ = count - 1;
        return count == 1;
    }
    int Count() const { return static_cast<int>(word_ & kCountMask); }
    void SetGCFlag() { word_ |= kGCFlag; }
    bool GCFlag() const { return (word_ & kGCFlag) != 0; }

private:
    static constexpr uint32_t kCountMask = 0x7FFFFFFFu;
    static constexpr uint32_t kGCFlag = 0x80000000u;

    // A new object starts with the reference its creator holds.
    uint32_t word_ = 1;
};
