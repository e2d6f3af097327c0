#include "core/memory_pool.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>

namespace
{
constexpr size_t kHeaderBytes = 16;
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
    std::memcpy(&word, static_cast<const unsigned char*>(pointer) - 8, sizeof word);
    return word & ~kChunkMark;
}

unsigned char*& LinkOf(unsigned char* block)
{
    return *reinterpret_cast<unsigned char**>(block);
}

uint32_t RoundUp16(uint32_t value)
{
    return (value + 15u) & ~15u;
}
} // namespace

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
    // Hold times are a few list operations, so spinning beats sleeping; yield when another thread
    // keeps the class (it may be growing a chunk).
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
    std::unique_ptr<unsigned char[]> chunk(
        new (std::nothrow) unsigned char[size_t{stride_} * blocksPerChunk_]);
    if (!chunk)
    {
        return false;
    }
    // Linking in address order leaves the chunk's last block at the head, as the stored layout expects.
    for (uint32_t i = 0; i < blocksPerChunk_; ++i)
    {
        unsigned char* block = chunk.get() + size_t{stride_} * i;
        uint64_t word = blockSize_;
        if (i == 0)
        {
            word |= kChunkMark;
        }
        std::memcpy(block + 8, &word, sizeof word);
        LinkOf(block) = head_;
        head_ = block;
        ++freeCount_;
    }
    chunks_.push_back(std::move(chunk));
    return true;
}

void* MemoryPool::Alloc()
{
    Lock();
    while (freeCount_ < 1)
    {
        if (!Grow())
        {
            Unlock();
            return nullptr;
        }
    }
    unsigned char* block = head_;
    head_ = LinkOf(block);
    --freeCount_;
    ++usedCount_;
    ++newUsed_;
    Unlock();
    return block + kHeaderBytes;
}

void MemoryPool::Free(void* pointer)
{
    unsigned char* block = static_cast<unsigned char*>(pointer) - kHeaderBytes;
    Lock();
    LinkOf(block) = head_;
    head_ = block;
    ++freeCount_;
    ++newReturned_;
    --usedCount_;
    Unlock();
}

MemoryPool::Figures MemoryPool::Read(bool resetNewUsed, bool resetNewReturned)
{
    Lock();
    Figures figures{freeCount_, usedCount_, newUsed_, newReturned_};
    if (resetNewUsed)
    {
        newUsed_ = 0;
    }
    if (resetNewReturned)
    {
        newReturned_ = 0;
    }
    Unlock();
    return figures;
}

MemoryPools::MemoryPools()
{
    for (int i = 0; i < kClassCount; ++i)
    {
        pools_[i] = std::make_unique<MemoryPool>(kClasses[i].blockSize);
        for (uint32_t g = 0; g <= kClasses[i].preGrow; ++g)
        {
            pools_[i]->Grow();
        }
    }
    int index = 0;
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

template <typename Figure>
std::string MemoryPools::Lines(bool resetNewUsed, bool resetNewReturned, Figure figure)
{
    std::string text;
    for (int i = 0; i < kClassCount; ++i)
    {
        text += figure(*pools_[i], pools_[i]->Read(resetNewUsed, resetNewReturned));
        text += "\n";
    }
    return text;
}

std::string MemoryPools::StatsNewReturned()
{
    return Lines(false, true,
                 [](MemoryPool&, MemoryPool::Figures f) { return std::to_string(f.newReturned); });
}

std::string MemoryPools::StatsNewUsed()
{
    return Lines(true, false, [](MemoryPool&, MemoryPool::Figures f) { return std::to_string(f.newUsed); });
}

std::string MemoryPools::StatsBlocksUsed()
{
    return Lines(false, false,
                 [](MemoryPool&, MemoryPool::Figures f) { return std::to_string(f.usedCount); });
}

std::string MemoryPools::StatsBlocksFree()
{
    return Lines(false, false,
                 [](MemoryPool&, MemoryPool::Figures f) { return std::to_string(f.freeCount); });
}

std::string MemoryPools::StatsTotal()
{
    return Lines(false, false,
                 [](MemoryPool&, MemoryPool::Figures f)
                 { return std::to_string(int64_t{f.usedCount} + f.freeCount); });
}

std::string MemoryPools::StatsSize()
{
    return Lines(false, false,
                 [](MemoryPool& pool, MemoryPool::Figures) { return std::to_string(pool.BlockSize()); });
}

std::string MemoryPools::StatsTotalSize()
{
    return Lines(false, false,
                 [](MemoryPool& pool, MemoryPool::Figures f)
                 {
                     const int64_t bytes = (int64_t{f.usedCount} + f.freeCount) * pool.BlockSize();
                     return std::to_string(bytes / 1024) + " KB";
                 });
}

void* PoolAlloc(size_t size)
{
    MemoryPools& pools = MemoryPools::Get();
    if (size <= MemoryPools::kMaxPooledSize)
    {
        return pools.Class(pools.ClassOf(size)).Alloc();
    }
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
    if (capacity <= MemoryPools::kMaxPooledSize)
    {
        MemoryPools& pools = MemoryPools::Get();
        pools.Class(pools.ClassOf(capacity)).Free(pointer);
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
    std::memcpy(grown, pointer, capacity);
    PoolFree(pointer);
    return grown;
}

size_t PoolCapacity(const void* pointer)
{
    return pointer ? CapacityOf(pointer) : 0;
}
