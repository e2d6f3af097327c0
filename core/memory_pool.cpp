/*
 * Serves requests of up to kMaxPooledSize bytes from per-class free lists of fixed blocks carved
 * out of chunks, and larger requests from malloc. The capacity word in each header tells PoolFree
 * which kind a block is. A size maps through lookup_ to a class. The thread's cache Bin hands out
 * and takes back blocks without a lock, and touches the class's spin-locked shared list through
 * Take or Give only when the bin is empty or over its high water. A thread's first call creates
 * and registers its cache; at thread exit Retire returns the cache's blocks and folds its counts
 * into the classes, after which that thread works on the shared lists directly.
 */
#include "core/memory_pool.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>
#include <utility>

namespace
{
// Header bytes 0..7 hold the free-list link and bytes 8..15 the capacity word, so the caller's
// pointer sits 16 bytes past the block start.
constexpr size_t kHeaderBytes = 16;
// Marks a chunk's first block. CapacityOf masks the mark off, so it never changes a reported
// capacity.
constexpr uint64_t kChunkMark = uint64_t{1} << 63;
// Heap blocks above this size are refused: the capacity word must keep its top bit free.
constexpr size_t kLargestRequest = (size_t{1} << 62) - kHeaderBytes;

static_assert(__STDCPP_DEFAULT_NEW_ALIGNMENT__ >= 16, "chunks must be 16-byte aligned");
static_assert(alignof(std::max_align_t) >= 16, "heap blocks must be 16-byte aligned");

uint64_t& CapacityWord(void* pointer)
{
    return *reinterpret_cast<uint64_t*>(static_cast<unsigned char*>(pointer) - 8);
}

uint64_t CapacityOf(const void* pointer)
{
    uint64_t word;
    // Gives the block size for a pooled block and the requested size for a heap block, with the
    // chunk mark stripped.
    std::memcpy(&word, static_cast<const unsigned char*>(pointer) - 8, sizeof word);
    return word & ~kChunkMark;
}

unsigned char*& LinkOf(unsigned char* block)
{
    return *reinterpret_cast<unsigned char**>(block);
}

uint32_t RoundUp16(uint32_t value)
{
    // Example: 12 becomes 16, and 16 stays 16. This keeps every stride a multiple of 16, so block
    // pointers stay 16-byte aligned.
    return (value + 15u) & ~15u;
}

// A thread keeps up to about 64 KB of free blocks per class (32 to 512 blocks): past that it gives half
// back; when empty it takes a quarter of that from the class.
int HighWater(int index)
{
    static const std::array<int, MemoryPools::kClassCount> marks = []
    {
        std::array<int, MemoryPools::kClassCount> values{};
        for (int i = 0; i < MemoryPools::kClassCount; ++i)
        {
            // Examples: the 4-byte class gives 16384, clamped to 512; the 256-byte class gives
            // 256; the 1024-byte class gives 64.
            values[i] = std::clamp(65536 / static_cast<int>(MemoryPools::kClasses[i].blockSize), 32, 512);
        }
        return values;
    }();
    return marks[index];
}
} // namespace

struct MemoryPools::ThreadCache
{
    struct Bin
    {
        unsigned char* head = nullptr;
        int count = 0;
    };
    std::array<Bin, kClassCount> bins{};
    // Written only by the owning thread (plain load and store), read by the statistics.
    std::array<std::atomic<int64_t>, kClassCount> allocations{};
    std::array<std::atomic<int64_t>, kClassCount> returns{};

    static void Bump(std::atomic<int64_t>& counter)
    {
        counter.store(counter.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    }
};

namespace
{
// Trivially destructible, so PoolFree stays usable while the thread's objects are torn down at exit.
thread_local MemoryPools::ThreadCache* tlsCache = nullptr;
thread_local bool tlsCacheGone = false;

struct CacheOwner
{
    MemoryPools::ThreadCache cache;
    CacheOwner() { MemoryPools::Get().Register(&cache); }
    ~CacheOwner()
    {
        // Clearing the pointer and setting the flag first sends frees by objects destroyed later
        // on this thread down the direct shared-list path.
        tlsCache = nullptr;
        tlsCacheGone = true;
        MemoryPools::Get().Retire(&cache);
    }
};

MemoryPools::ThreadCache* CurrentCache()
{
    if (tlsCache) [[likely]]
    {
        return tlsCache;
    }
    // Once the cache is torn down, returning nullptr keeps a second CacheOwner from being built
    // during thread exit.
    if (tlsCacheGone)
    {
        return nullptr;
    }
    // Built on the thread's first pooled call; its constructor registers the cache.
    thread_local CacheOwner owner;
    tlsCache = &owner.cache;
    return tlsCache;
}
} // namespace

// Each entry is a block size and the number of extra chunks made up front. Block sizes must rise
// for the lookup table built in the constructor.
const std::array<MemoryPools::ClassInfo, MemoryPools::kClassCount> MemoryPools::kClasses = {{
    {4, 1},
    {8, 16},
    {12, 32},
    {16, 50},
    {24, 144},
    {32, 256},
    {40, 640},
    {64, 1024},
    {96, 576},
    {144, 150},
    {192, 128},
    {256, 160},
    {288, 400},
    {384, 720},
    {512, 480},
    {784, 1600},
    {1024, 1024},
}};

MemoryPool::MemoryPool(uint32_t blockSize)
    : blockSize_(blockSize), stride_(static_cast<uint32_t>(kHeaderBytes) + RoundUp16(blockSize)),
      blocksPerChunk_(4096 / (blockSize + 8) + 1)
{
}

void MemoryPool::Lock()
{
    // Held for a few list operations, so spinning beats sleeping; yield when another thread keeps the
    // class (it may be growing a chunk).
    for (int spins = 0; locked_.exchange(true, std::memory_order_acquire); ++spins)
    {
        while (locked_.load(std::memory_order_relaxed))
        {
            if (++spins > 64)
            {
                std::this_thread::yield();
            }
        }
    }
}

bool MemoryPool::Grow()
{
    Lock();
    const bool grown = GrowLocked();
    Unlock();
    return grown;
}

bool MemoryPool::GrowLocked()
{
    // A nothrow allocation, so a failed grow comes back as false instead of throwing out of the
    // allocator.
    std::unique_ptr<unsigned char[]> chunk(
        new (std::nothrow) unsigned char[size_t{stride_} * blocksPerChunk_]);
    if (!chunk)
    {
        return false;
    }
    // Linking in address order leaves the chunk's last block at the head.
    for (uint32_t i = 0; i < blocksPerChunk_; ++i)
    {
        unsigned char* block = chunk.get() + size_t{stride_} * i;
        uint64_t word = blockSize_;
        // The low bits of the word hold the class's block size, which CapacityOf later reports;
        // only block 0 also carries the mark.
        if (i == 0)
        {
            word |= kChunkMark;
        }
        std::memcpy(block + 8, &word, sizeof word);
        LinkOf(block) = head_;
        head_ = block;
    }
    freeOnList_ += blocksPerChunk_;
    total_ += blocksPerChunk_;
    chunks_.push_back(std::move(chunk));
    return true;
}

int MemoryPool::Take(unsigned char*& list, int count)
{
    Lock();
    // An empty shared list grows by one chunk under the same lock. If the heap refuses, nothing is
    // taken.
    if (freeOnList_ < 1 && !GrowLocked())
    {
        Unlock();
        return 0;
    }
    unsigned char* first = head_;
    unsigned char* last = head_;
    int taken = 1;
    // Walks at most count - 1 links and stops early when the list runs out, so taken may be below
    // count.
    while (taken < count && LinkOf(last))
    {
        last = LinkOf(last);
        ++taken;
    }
    head_ = LinkOf(last);
    // The taken run is spliced in front of whatever the list already held.
    LinkOf(last) = list;
    list = first;
    freeOnList_ -= taken;
    Unlock();
    return taken;
}

void MemoryPool::Give(unsigned char* first, unsigned char* last, int count)
{
    Lock();
    LinkOf(last) = head_;
    head_ = first;
    freeOnList_ += count;
    Unlock();
}

void MemoryPool::CountDirect(int64_t allocations, int64_t returns)
{
    Lock();
    allocations_ += allocations;
    returns_ += returns;
    Unlock();
}

MemoryPools::MemoryPools()
{
    for (int i = 0; i < kClassCount; ++i)
    {
        pools_[i] = std::make_unique<MemoryPool>(kClasses[i].blockSize);
        // The <= makes preGrow + 1 chunks, so the 4-byte class with preGrow 1 starts with two. No
        // lock is taken because no other thread can see the pools yet.
        for (uint32_t g = 0; g <= kClasses[i].preGrow; ++g)
        {
            pools_[i]->GrowLocked();
        }
    }
    int index = 0;
    // One step per size is enough because sizes rise by 1 and classes rise strictly. For example,
    // size 13 passes 4, 8 and 12 and lands on index 3, the 16-byte class; size 0 maps to class 0.
    for (uint32_t size = 0; size <= kMaxPooledSize; ++size)
    {
        if (size > kClasses[index].blockSize)
        {
            ++index;
        }
        lookup_[size] = static_cast<uint8_t>(index);
    }
}

MemoryPools& MemoryPools::Get()
{
    // Never destroyed: blocks freed during static destruction must still find their class.
    static MemoryPools* const pools = new MemoryPools;
    return *pools;
}

void MemoryPools::Register(ThreadCache* cache)
{
    std::lock_guard<std::mutex> lock(cachesLock_);
    caches_.push_back(cache);
}

void MemoryPools::Retire(ThreadCache* cache)
{
    std::lock_guard<std::mutex> lock(cachesLock_);
    // Erased under cachesLock_ before the cache's memory goes away, so Lines never reads a
    // destroyed cache.
    std::erase(caches_, cache);
    for (int i = 0; i < kClassCount; ++i)
    {
        ThreadCache::Bin& bin = cache->bins[i];
        if (bin.head)
        {
            unsigned char* last = bin.head;
            // Walks to the tail because Give splices the whole list in one step and needs its last
            // block.
            while (LinkOf(last))
            {
                last = LinkOf(last);
            }
            pools_[i]->Give(bin.head, last, bin.count);
            bin = {};
        }
        pools_[i]->CountDirect(cache->allocations[i].load(std::memory_order_relaxed),
                               cache->returns[i].load(std::memory_order_relaxed));
    }
}

template <typename Figure> std::string MemoryPools::Lines(Reset reset, Figure figure)
{
    std::lock_guard<std::mutex> lock(cachesLock_);
    std::string text;
    for (int i = 0; i < kClassCount; ++i)
    {
        int64_t allocations = 0;
        int64_t returns = 0;
        // Other threads' counters are read while those threads run, so the sums are a snapshot
        // that may trail calls in progress.
        for (const ThreadCache* cache : caches_)
        {
            allocations += cache->allocations[i].load(std::memory_order_relaxed);
            returns += cache->returns[i].load(std::memory_order_relaxed);
        }
        MemoryPool& pool = *pools_[i];
        pool.Lock();
        allocations += pool.allocations_;
        returns += pool.returns_;
        // used is all allocations minus all returns. The two new figures are differences from what
        // the last query of that kind recorded: 500 allocations seen then and 620 now give newUsed
        // 120.
        const MemoryPool::Figures figures{pool.total_, allocations - returns,
                                          allocations - pool.allocationsSeen_, returns - pool.returnsSeen_};
        if (reset == Reset::NewUsed)
        {
            pool.allocationsSeen_ = allocations;
        }
        if (reset == Reset::NewReturned)
        {
            pool.returnsSeen_ = returns;
        }
        pool.Unlock();
        text += figure(pool, figures);
        text += "\n";
    }
    return text;
}

std::string MemoryPools::StatsNewReturned()
{
    return Lines(Reset::NewReturned,
                 [](MemoryPool&, MemoryPool::Figures f) { return std::to_string(f.newReturned); });
}

std::string MemoryPools::StatsNewUsed()
{
    return Lines(Reset::NewUsed,
                 [](MemoryPool&, MemoryPool::Figures f) { return std::to_string(f.newUsed); });
}

std::string MemoryPools::StatsBlocksUsed()
{
    return Lines(Reset::None, [](MemoryPool&, MemoryPool::Figures f) { return std::to_string(f.used); });
}

std::string MemoryPools::StatsBlocksFree()
{
    return Lines(Reset::None,
                 [](MemoryPool&, MemoryPool::Figures f) { return std::to_string(f.total - f.used); });
}

std::string MemoryPools::StatsTotal()
{
    return Lines(Reset::None, [](MemoryPool&, MemoryPool::Figures f) { return std::to_string(f.total); });
}

std::string MemoryPools::StatsSize()
{
    return Lines(Reset::None,
                 [](MemoryPool& pool, MemoryPool::Figures) { return std::to_string(pool.BlockSize()); });
}

uint64_t MemoryPools::ChunkBytes()
{
    uint64_t bytes = 0;
    for (const std::unique_ptr<MemoryPool>& pool : pools_)
    {
        pool->Lock();
        // Includes headers and padding, since each block takes a full stride.
        bytes += uint64_t{pool->stride_} * pool->blocksPerChunk_ * pool->chunks_.size();
        pool->Unlock();
    }
    return bytes;
}

std::string MemoryPools::StatsTotalSize()
{
    return Lines(Reset::None, [](MemoryPool& pool, MemoryPool::Figures f)
                 { return std::to_string(f.total * pool.BlockSize() / 1024) + " KB"; });
}

namespace
{
void* AllocPooled(MemoryPools& pools, int index)
{
    MemoryPool& pool = pools.Class(index);
    MemoryPools::ThreadCache* cache = CurrentCache();
    // No cache means this thread's cache is already torn down. One block then comes straight from
    // the shared list, and the call is counted on the class.
    if (!cache) [[unlikely]]
    {
        unsigned char* list = nullptr;
        if (pool.Take(list, 1) == 0)
        {
            return nullptr;
        }
        pool.CountDirect(1, 0);
        return list + kHeaderBytes;
    }
    MemoryPools::ThreadCache::Bin& bin = cache->bins[index];
    if (!bin.head) [[unlikely]]
    {
        // An empty bin refills with a quarter of the high water in one locked call, for example 64
        // blocks for the 256-byte class.
        bin.count = pool.Take(bin.head, HighWater(index) / 4);
        if (bin.count == 0)
        {
            return nullptr;
        }
    }
    unsigned char* block = bin.head;
    bin.head = LinkOf(block);
    --bin.count;
    MemoryPools::ThreadCache::Bump(cache->allocations[index]);
    return block + kHeaderBytes;
}

void FreePooled(MemoryPools& pools, int index, void* pointer)
{
    unsigned char* block = static_cast<unsigned char*>(pointer) - kHeaderBytes;
    MemoryPool& pool = pools.Class(index);
    MemoryPools::ThreadCache* cache = CurrentCache();
    if (!cache) [[unlikely]]
    {
        LinkOf(block) = nullptr;
        pool.Give(block, block, 1);
        pool.CountDirect(0, 1);
        return;
    }
    MemoryPools::ThreadCache::Bin& bin = cache->bins[index];
    LinkOf(block) = bin.head;
    bin.head = block;
    ++bin.count;
    MemoryPools::ThreadCache::Bump(cache->returns[index]);
    const int highWater = HighWater(index);
    if (bin.count > highWater) [[unlikely]]
    {
        // Keep the most recently freed half; the older half goes back for other threads.
        unsigned char* keepLast = bin.head;
        // Stops on the (highWater / 2)th block. With a high water of 64 and 65 blocks binned, 32
        // stay and 33 go back.
        for (int i = 1; i < highWater / 2; ++i)
        {
            keepLast = LinkOf(keepLast);
        }
        unsigned char* first = LinkOf(keepLast);
        LinkOf(keepLast) = nullptr;
        unsigned char* last = first;
        while (LinkOf(last))
        {
            last = LinkOf(last);
        }
        pool.Give(first, last, bin.count - highWater / 2);
        bin.count = highWater / 2;
    }
}
} // namespace

void* PoolAlloc(size_t size)
{
    MemoryPools& pools = MemoryPools::Get();
    if (size <= MemoryPools::kMaxPooledSize)
    {
        return AllocPooled(pools, pools.ClassOf(size));
    }
    // The limit keeps size + 16 from overflowing and keeps the capacity word's top bit clear.
    if (size > kLargestRequest)
    {
        return nullptr;
    }
    unsigned char* block = static_cast<unsigned char*>(std::malloc(size + kHeaderBytes));
    if (!block)
    {
        return nullptr;
    }
    void* pointer = block + kHeaderBytes;
    CapacityWord(pointer) = size;
    return pointer;
}

void PoolFree(void* pointer)
{
    if (!pointer)
    {
        return;
    }
    const uint64_t capacity = CapacityOf(pointer);
    // A heap block's capacity is its requested size, which is always above kMaxPooledSize, so heap
    // blocks never take this branch. A pooled block's capacity is its class size, which ClassOf
    // maps back to the same class.
    if (capacity <= MemoryPools::kMaxPooledSize)
    {
        MemoryPools& pools = MemoryPools::Get();
        FreePooled(pools, pools.ClassOf(capacity), pointer);
        return;
    }
    std::free(static_cast<unsigned char*>(pointer) - kHeaderBytes);
}

void* PoolRealloc(void* pointer, size_t size)
{
    if (!pointer)
    {
        return PoolAlloc(size);
    }
    const uint64_t capacity = CapacityOf(pointer);
    if (capacity >= size)
    {
        return pointer;
    }
    void* grown = PoolAlloc(size);
    if (!grown)
    {
        return nullptr;
    }
    // Every old capacity byte is copied; the new block is larger, so they all fit.
    std::memcpy(grown, pointer, capacity);
    PoolFree(pointer);
    return grown;
}

size_t PoolCapacity(const void* pointer)
{
    return pointer ? CapacityOf(pointer) : 0;
}
