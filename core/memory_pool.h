#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Small records and file buffers come from 17 size classes of fixed blocks kept on free lists; larger
// requests go to the heap. Every entry point is safe to call from any thread.
//
// Block layout on 64 bit: a 16-byte header precedes the caller's pointer, whose last 8 bytes are the
// capacity word (block size, or the requested size of a heap block; the top bit marks the first block of
// a chunk). Pooled blocks start with the free-list link while free. Every returned pointer is 16-byte
// aligned.

// A block of at least `size` bytes, contents not cleared; nullptr when the size cannot be represented or
// the heap is exhausted.
void* PoolAlloc(size_t size);
// Gives back a block that PoolAlloc or PoolRealloc returned; nullptr is ignored.
void PoolFree(void* pointer);
// A block of at least `size` bytes holding the old contents; blocks never shrink. nullptr allocates.
// On failure returns nullptr and leaves the old block untouched.
void* PoolRealloc(void* pointer, size_t size);
// The usable size of a block from this pool (0 for nullptr).
size_t PoolCapacity(const void* pointer);

// One size class.
class MemoryPool
{
public:
    explicit MemoryPool(uint32_t blockSize);
    MemoryPool(const MemoryPool&) = delete;
    MemoryPool& operator=(const MemoryPool&) = delete;

    uint32_t BlockSize() const { return blockSize_; }
    uint32_t BlocksPerChunk() const { return blocksPerChunk_; }

    void* Alloc();
    void Free(void* pointer);
    // Adds one chunk; false when the heap cannot supply it.
    bool Grow();

    struct Figures
    {
        int32_t freeCount = 0;
        int32_t usedCount = 0;
        int32_t newUsed = 0;
        int32_t newReturned = 0;
    };
    // `resetNew*` clears the counter after reading it.
    Figures Read(bool resetNewUsed, bool resetNewReturned);

private:
    void Lock();
    void Unlock() { locked_.store(false, std::memory_order_release); }

    const uint32_t blockSize_;
    const uint32_t stride_;
    const uint32_t blocksPerChunk_;
    std::atomic<bool> locked_{false};
    int32_t freeCount_ = 0;
    int32_t usedCount_ = 0;
    int32_t newUsed_ = 0;
    int32_t newReturned_ = 0;
    unsigned char* head_ = nullptr;
    // Chunks stay until the process ends; holding them keeps them visibly reachable.
    std::vector<std::unique_ptr<unsigned char[]>> chunks_;
};

// The process-wide set of size classes, built on first use and never torn down, so objects destroyed
// at exit may still give their blocks back.
class MemoryPools
{
public:
    static constexpr int kClassCount = 17;
    static constexpr uint32_t kMaxPooledSize = 1024;
    struct ClassInfo
    {
        uint32_t blockSize;
        uint32_t preGrow;
    };
    static const std::array<ClassInfo, kClassCount> kClasses;

    static MemoryPools& Get();

    // The class serving a request of `size` bytes (0 .. kMaxPooledSize).
    int ClassOf(size_t size) const { return lookup_[size]; }
    MemoryPool& Class(int index) { return *pools_[index]; }

    // One line per class, each the figure followed by "\n".
    std::string StatsNewReturned();
    std::string StatsNewUsed();
    std::string StatsBlocksUsed();
    std::string StatsBlocksFree();
    std::string StatsTotalSize();
    std::string StatsTotal();
    std::string StatsSize();

private:
    MemoryPools();
    template <typename Figure> std::string Lines(bool resetNewUsed, bool resetNewReturned, Figure figure);

    std::array<std::unique_ptr<MemoryPool>, kClassCount> pools_;
    std::array<uint8_t, kMaxPooledSize + 1> lookup_{};
};
