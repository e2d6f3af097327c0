#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Small records and file buffers come from 17 size classes of fixed blocks kept on free lists; larger
// requests go to the heap. Every entry point is safe to call from any thread.
//
// Block layout on 64 bit: a 16-byte header precedes the caller's pointer, whose last 8 bytes are the
// capacity word (block size, or the requested size of a heap block; the top bit marks the first block of
// a chunk). Pooled blocks start with the free-list link while free. Every returned pointer is 16-byte
// aligned.
//
// Each thread keeps a short free list per class in front of the shared one, so the common alloc and
// free take no lock; the statistics count those blocks as free.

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

// One size class: the shared free list and the chunks behind it.
class MemoryPool
{
public:
    explicit MemoryPool(uint32_t blockSize);
    MemoryPool(const MemoryPool&) = delete;
    MemoryPool& operator=(const MemoryPool&) = delete;

    uint32_t BlockSize() const { return blockSize_; }
    uint32_t BlocksPerChunk() const { return blocksPerChunk_; }

    // Moves up to `count` free blocks onto `list`, growing the class when it has none; returns how many.
    int Take(unsigned char*& list, int count);
    // Puts a list of `count` blocks back (their links already chain them, ending in nullptr at `last`).
    void Give(unsigned char* first, unsigned char* last, int count);
    // Adds one chunk; false when the heap cannot supply it.
    bool Grow();

    // Counts calls made by a thread that has no cache (any more).
    void CountDirect(int64_t allocations, int64_t returns);

    struct Figures
    {
        int64_t total = 0;
        int64_t used = 0;
        int64_t newUsed = 0;
        int64_t newReturned = 0;
    };

private:
    friend class MemoryPools;
    void Lock();
    void Unlock() { locked_.store(false, std::memory_order_release); }
    bool GrowLocked();

    const uint32_t blockSize_;
    const uint32_t stride_;
    const uint32_t blocksPerChunk_;
    std::atomic<bool> locked_{false};
    unsigned char* head_ = nullptr;
    int64_t freeOnList_ = 0;
    int64_t total_ = 0;
    // Counts of threads that have ended, and of calls made without a thread cache.
    int64_t allocations_ = 0;
    int64_t returns_ = 0;
    // What the last "new" query saw, so it can report the difference.
    int64_t allocationsSeen_ = 0;
    int64_t returnsSeen_ = 0;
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
    // Bytes of every chunk the classes took from the heap, headers included.
    uint64_t ChunkBytes();

    // A thread's own free lists; registered while the thread lives so the statistics can count it.
    struct ThreadCache;
    void Register(ThreadCache* cache);
    // Gives the cache's blocks back and folds its counts into the classes.
    void Retire(ThreadCache* cache);

private:
    MemoryPools();
    enum class Reset
    {
        None,
        NewUsed,
        NewReturned
    };
    template <typename Figure> std::string Lines(Reset reset, Figure figure);

    std::array<std::unique_ptr<MemoryPool>, kClassCount> pools_;
    std::array<uint8_t, kMaxPooledSize + 1> lookup_{};
    std::mutex cachesLock_;
    std::vector<ThreadCache*> caches_;
};

// Owns a block of the pool: `std::unique_ptr<uint8_t[], PoolDeleter>`.
struct PoolDeleter
{
    void operator()(void* pointer) const { PoolFree(pointer); }
};
