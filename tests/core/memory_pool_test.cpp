/*
 * Tests the size-class pool through PoolAlloc, PoolFree, PoolRealloc and PoolCapacity and the
 * MemoryPools singleton, whose Stats methods return text with one line per class in class order.
 * All tests share that one pool in one process, so most compare a figure before and after their
 * own calls instead of expecting fixed counts, and the first test must run before any other
 * allocation. The new-used and new-returned counters reset when read, so tests read them once up
 * front to start from zero. Further tests cover size mapping, heap blocks, alignment, chunk
 * growth, the chunk mark and several threads at once.
 */
#include "core/memory_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <random>
#include <sstream>
#include <thread>
#include <vector>

namespace
{
// Splits stats text into its lines; each line is one class, indexed like kClasses.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
    {
        lines.push_back(line);
    }
    return lines;
}

// Reads the number on line index of a stats string; at() throws on a missing line and std::stol on
// a malformed one, so a format change fails the test instead of reading garbage.
long Figure(const std::string& stats, int index)
{
    return std::stol(Lines(stats).at(static_cast<size_t>(index)));
}

// Tests run in one process in order; this one must see the pool set as it is right after the build.
TEST(MemoryPool, FirstUseBuildsThePreGrownClasses)
{
    MemoryPools& pools = MemoryPools::Get();
    const std::string totalSize = pools.StatsTotalSize();
    const std::vector<std::string> lines = Lines(totalSize);
    // Seventeen classes, each reported on its own newline-terminated line.
    ASSERT_EQ(lines.size(), 17u);
    EXPECT_EQ(totalSize.back(), '\n');
    EXPECT_EQ(lines[0], "2 KB");     // 2 chunks x 342 blocks x 4 bytes
    EXPECT_EQ(lines[16], "4100 KB"); // 1025 chunks x 4 blocks x 1024 bytes
    // Blocks per chunk follow 4096 / (size + 8) + 1; pre-grow count + 1 chunks each.
    const long expectedTotal[17] = {684,  4369, 6765, 8721, 18705, 26471, 55126, 58425, 23080,
                                    4077, 2709, 2576, 5614, 7931,  3848,  9606,  4100};
    // Worked: class 0 holds 4-byte blocks, 4096 / 12 + 1 = 342 per chunk, and two chunks give 684;
    // class 16 holds 1024-byte blocks, 4096 / 1032 + 1 = 4 per chunk, and 1025 chunks give 4100.
    const std::string total = pools.StatsTotal();
    for (int i = 0; i < 17; ++i)
    {
        EXPECT_EQ(Figure(total, i), expectedTotal[i]) << i;
        EXPECT_EQ(pools.Class(i).BlocksPerChunk(), 4096 / (MemoryPools::kClasses[i].blockSize + 8) + 1);
    }
    // The size figures are the block sizes of the classes, smallest first.
    EXPECT_EQ(pools.StatsSize(),
              "4\n8\n12\n16\n24\n32\n40\n64\n96\n144\n192\n256\n288\n384\n512\n784\n1024\n");
}

TEST(MemoryPool, SizesMapToTheSmallestClassThatHoldsThem)
{
    struct Case
    {
        size_t size;
        int index;
    };
    // Each size maps to the first class whose block is at least that large: 0 still takes class 0,
    // 784 fills class 15 exactly and 785 moves up to the 1024-byte class.
    const Case cases[] = {{0, 0},    {4, 0},    {5, 1},    {8, 1},    {9, 2},    {13, 3},   {17, 4},
                          {25, 5},   {33, 6},   {41, 7},   {65, 8},   {97, 9},   {145, 10}, {193, 11},
                          {257, 12}, {289, 13}, {385, 14}, {513, 15}, {784, 15}, {785, 16}, {1024, 16}};
    MemoryPools& pools = MemoryPools::Get();
    for (const Case& c : cases)
    {
        EXPECT_EQ(pools.ClassOf(c.size), c.index) << c.size;
        void* block = PoolAlloc(c.size);
        EXPECT_EQ(PoolCapacity(block), MemoryPools::kClasses[c.index].blockSize) << c.size;
        PoolFree(block);
    }
}

TEST(MemoryPool, LargeBlocksComeFromTheHeapWithTheirSize)
{
    // Sizes over 1024 skip the classes, and PoolCapacity reports the exact request instead of a
    // rounded size.
    const size_t sizes[] = {1025, 2000, 1 << 20};
    for (size_t size : sizes)
    {
        auto* block = static_cast<unsigned char*>(PoolAlloc(size));
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(PoolCapacity(block), size);
        std::memset(block, 0x5A, size); // the whole request is usable
        PoolFree(block);
    }
    // Sizes at the top of the size_t range give null rather than a block.
    EXPECT_EQ(PoolAlloc(SIZE_MAX), nullptr);
    EXPECT_EQ(PoolAlloc(SIZE_MAX - 8), nullptr);
}

// Alignment is checked for the zero size, pooled sizes and heap sizes alike.
TEST(MemoryPool, EveryBlockIsSixteenByteAligned)
{
    for (size_t size : {0, 1, 4, 12, 24, 40, 100, 784, 1024, 1025, 4097})
    {
        void* block = PoolAlloc(size);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u) << size;
        PoolFree(block);
    }
}

TEST(MemoryPool, FreeReturnsABlockToItsClassAndCountsIt)
{
    MemoryPools& pools = MemoryPools::Get();
    // Reading these resets their counters, so the checks below count only this test's calls.
    pools.StatsNewUsed();
    pools.StatsNewReturned();
    const long usedBefore = Figure(pools.StatsBlocksUsed(), 16);
    const long freeBefore = Figure(pools.StatsBlocksFree(), 16);

    void* block = PoolAlloc(1024);
    EXPECT_EQ(Figure(pools.StatsBlocksUsed(), 16), usedBefore + 1);
    EXPECT_EQ(Figure(pools.StatsBlocksFree(), 16), freeBefore - 1);
    PoolFree(block);
    EXPECT_EQ(Figure(pools.StatsBlocksUsed(), 16), usedBefore);
    EXPECT_EQ(Figure(pools.StatsBlocksFree(), 16), freeBefore);
    // The block went back on top of the free list.
    void* again = PoolAlloc(1000);
    EXPECT_EQ(again, block);
    PoolFree(again);

    // Two allocations and two frees in the 1024-byte class since the reset.
    EXPECT_EQ(Figure(pools.StatsNewUsed(), 16), 2);
    EXPECT_EQ(Figure(pools.StatsNewReturned(), 16), 2);
    // Large blocks touch no class.
    PoolFree(PoolAlloc(1025));
    // The read just above reset new-used and a 1025-byte block is not counted, so every class line
    // reads 0.
    std::string zeros;
    for (int i = 0; i < 17; ++i)
    {
        zeros += "0\n";
    }
    EXPECT_EQ(pools.StatsNewUsed(), zeros);
}

// Reading new-used zeroes only new-used; new-returned keeps its 1 until it is read itself. A
// 20-byte request lands in the 24-byte class, index 4.
TEST(MemoryPool, NewCountersResetOnlyWhenTheirOwnFigureIsRead)
{
    MemoryPools& pools = MemoryPools::Get();
    pools.StatsNewUsed();
    pools.StatsNewReturned();
    PoolFree(PoolAlloc(20));
    EXPECT_EQ(Figure(pools.StatsNewUsed(), 4), 1);
    EXPECT_EQ(Figure(pools.StatsNewUsed(), 4), 0); // the second call shows 0
    EXPECT_EQ(Figure(pools.StatsNewReturned(), 4), 1);
    EXPECT_EQ(Figure(pools.StatsNewReturned(), 4), 0);
}

TEST(MemoryPool, BlocksFreedOnAnotherThreadAreCountedOnce)
{
    MemoryPools& pools = MemoryPools::Get();
    const std::string usedBefore = pools.StatsBlocksUsed();
    pools.StatsNewUsed();
    // 50-byte requests use the 64-byte class, index 7; the blocks are made on a thread that ends
    // before the counts are read and are freed on the test thread.
    auto made = std::async(std::launch::async,
                           []
                           {
                               std::vector<void*> blocks;
                               for (int i = 0; i < 100; ++i)
                               {
                                   blocks.push_back(PoolAlloc(50));
                               }
                               return blocks;
                           });
    ASSERT_EQ(made.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    const std::vector<void*> blocks = made.get();
    // The allocating thread has ended; its counts still show.
    EXPECT_EQ(Figure(pools.StatsNewUsed(), 7), 100);
    EXPECT_EQ(Figure(pools.StatsBlocksUsed(), 7), Figure(usedBefore, 7) + 100);
    for (void* block : blocks)
    {
        PoolFree(block);
    }
    // After freeing, every class's used count matches the starting text exactly.
    EXPECT_EQ(pools.StatsBlocksUsed(), usedBefore);
}

TEST(MemoryPool, ReallocationKeepsGrowsOrMovesToTheHeap)
{
    MemoryPools& pools = MemoryPools::Get();
    struct Case
    {
        size_t from;
        size_t to;
        bool samePointer;
        size_t capacityAfter;
    };
    const Case cases[] = {
        {12, 10, true, 12},                                   // fits: blocks never shrink
        {12, 12, true, 12},                                   //
        {12, 13, false, 16},                                  // next class
        {100, 1024, false, 1024},  {1000, 1025, false, 1025}, // pooled to heap
        {2000, 1500, true, 2000},                             // a heap block keeps its size
        {2000, 3000, false, 3000},
    };
    for (const Case& c : cases)
    {
        auto* block = static_cast<unsigned char*>(PoolAlloc(c.from));
        for (size_t i = 0; i < c.from; ++i)
        {
            block[i] = static_cast<unsigned char>(i * 7);
        }
        // Only sizes up to 1024 have a class whose free count can be checked; -1 marks a heap
        // block.
        const int oldClass = c.from <= 1024 ? pools.ClassOf(c.from) : -1;
        const long freeBefore = oldClass >= 0 ? Figure(pools.StatsBlocksFree(), oldClass) : 0;
        auto* grown = static_cast<unsigned char*>(PoolRealloc(block, c.to));
        ASSERT_NE(grown, nullptr);
        EXPECT_EQ(grown == block, c.samePointer) << c.from << " -> " << c.to;
        EXPECT_EQ(PoolCapacity(grown), c.capacityAfter);
        const size_t kept = std::min(c.from, c.to);
        for (size_t i = 0; i < kept; ++i)
        {
            ASSERT_EQ(grown[i], static_cast<unsigned char>(i * 7)) << i;
        }
        if (!c.samePointer && oldClass >= 0)
        {
            // The old block went back to its class.
            EXPECT_EQ(Figure(pools.StatsBlocksFree(), oldClass), freeBefore + 1);
        }
        PoolFree(grown);
    }
    // A null pointer makes PoolRealloc allocate, here 30 bytes rounded up to the 32-byte class,
    // and PoolFree accepts null.
    void* fresh = PoolRealloc(nullptr, 30);
    EXPECT_EQ(PoolCapacity(fresh), 32u);
    PoolFree(fresh);
    PoolFree(nullptr);
}

// Taking one block more than class 0 has free forces exactly one new chunk of 342 blocks, of which
// 341 are then still free.
TEST(MemoryPool, AClassGrowsByWholeChunksWhenItRunsOut)
{
    MemoryPools& pools = MemoryPools::Get();
    const long freeNow = Figure(pools.StatsBlocksFree(), 0);
    const long totalBefore = Figure(pools.StatsTotal(), 0);
    const uint64_t bytesBefore = pools.ChunkBytes();
    std::vector<void*> blocks;
    for (long i = 0; i < freeNow + 1; ++i)
    {
        blocks.push_back(PoolAlloc(3));
    }
    EXPECT_EQ(Figure(pools.StatsTotal(), 0), totalBefore + 342);
    // A 4-byte block takes 32 bytes with its header and alignment.
    EXPECT_EQ(pools.ChunkBytes(), bytesBefore + 342 * 32);
    EXPECT_EQ(Figure(pools.StatsBlocksFree(), 0), 341);
    for (void* block : blocks)
    {
        PoolFree(block);
    }
    // Once this test's blocks are freed, the free count is the grown total minus what other code
    // still holds.
    EXPECT_EQ(Figure(pools.StatsBlocksFree(), 0), totalBefore + 342 - Figure(pools.StatsBlocksUsed(), 0));
}

TEST(MemoryPool, ChunkMarksSurviveAllocationAndFreeWithoutChangingCapacity)
{
    // The word before a block holds its capacity; the first block of each chunk also carries the top bit.
    auto word = [](void* block)
    {
        uint64_t value;
        std::memcpy(&value, static_cast<unsigned char*>(block) - 8, sizeof value);
        return value;
    };
    // Top bit of the capacity word, set only on a chunk's first block.
    constexpr uint64_t kMark = uint64_t{1} << 63;
    std::vector<void*> blocks;
    std::vector<void*> chunkStarts;
    // 1000-byte requests go to the 1024-byte class, and the capacity under the mark must read 1024
    // for every block, whether or not it starts a chunk.
    for (int i = 0; i < 2000; ++i)
    {
        blocks.push_back(PoolAlloc(1000));
        EXPECT_EQ(word(blocks.back()) & ~kMark, 1024u);
        if (word(blocks.back()) & kMark)
        {
            chunkStarts.push_back(blocks.back());
        }
    }
    EXPECT_GE(chunkStarts.size(), 2000u / 4 - 1); // four blocks per chunk of this class
    for (void* block : blocks)
    {
        PoolFree(block);
    }
    for (void* start : chunkStarts)
    {
        EXPECT_EQ(word(start), kMark | 1024u); // still marked while free
    }
    std::vector<void*> again;
    for (int i = 0; i < 2000; ++i)
    {
        // 900 bytes also fall in the 1024-byte class, so growing to 1024 keeps the block and must
        // not rewrite its word, which the mark check that follows relies on.
        again.push_back(PoolRealloc(PoolAlloc(900), 1024));
        EXPECT_EQ(PoolCapacity(again.back()), 1024u);
    }
    for (void* start : chunkStarts)
    {
        EXPECT_EQ(word(start), kMark | 1024u);
    }
    for (void* block : again)
    {
        PoolFree(block);
    }
}

// Eight threads each run 20000 random rounds on at most 64 blocks: below 64 they allocate two
// rounds in three, always when empty, one request in eight going to the heap with 1025 to 4024
// bytes and the rest taking 0 to 1024. Otherwise they check that a random block still holds only
// their seed byte, then free it or grow it by up to 599 bytes and refill it.
TEST(MemoryPool, ThreadsAllocatingAndFreeingTogetherKeepEveryBlockTheirOwn)
{
    MemoryPools& pools = MemoryPools::Get();
    const std::string usedBefore = pools.StatsBlocksUsed();
    const std::string totalBefore = pools.StatsTotal();
    constexpr int kThreads = 8;
    constexpr int kRounds = 20000;
    std::atomic<int> corrupted{0};
    auto work = [&](int seed)
    {
        std::mt19937 random(static_cast<unsigned>(seed));
        std::vector<std::pair<unsigned char*, size_t>> held;
        for (int round = 0; round < kRounds; ++round)
        {
            if (held.size() < 64 && (held.empty() || random() % 3 != 0))
            {
                const size_t size = random() % 8 == 0 ? 1025 + random() % 3000 : random() % 1025;
                auto* block = static_cast<unsigned char*>(PoolAlloc(size));
                std::memset(block, seed, size);
                held.emplace_back(block, size);
            }
            else
            {
                const size_t pick = random() % held.size();
                auto [block, size] = held[pick];
                for (size_t i = 0; i < size; ++i)
                {
                    if (block[i] != static_cast<unsigned char>(seed))
                    {
                        ++corrupted;
                        break;
                    }
                }
                if (random() % 2 == 0)
                {
                    PoolFree(block);
                    held[pick] = held.back();
                    held.pop_back();
                }
                else
                {
                    const size_t bigger = size + random() % 600;
                    auto* moved = static_cast<unsigned char*>(PoolRealloc(block, bigger));
                    std::memset(moved, seed, bigger);
                    held[pick] = {moved, bigger};
                }
            }
        }
        for (auto [block, size] : held)
        {
            PoolFree(block);
        }
    };
    std::vector<std::future<void>> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.push_back(std::async(std::launch::async, work, t + 1));
    }
    for (auto& thread : threads)
    {
        if (thread.wait_for(std::chrono::seconds(120)) != std::future_status::ready)
        {
            // A future of std::async would wait forever in its destructor.
            std::fprintf(stderr, "pool stress threads did not finish: deadlock\n");
            std::abort();
        }
    }
    EXPECT_EQ(corrupted.load(), 0);
    // Each thread freed every block it held, so used counts must return to the starting text.
    EXPECT_EQ(pools.StatsBlocksUsed(), usedBefore);
    // The threads' own free lists went back to the classes when the threads ended, and no class grew past
    // what the threads could hold at once: 64 live blocks and a full free list (at most 640) each.
    const std::vector<std::string> before = Lines(totalBefore);
    const std::vector<std::string> after = Lines(pools.StatsTotal());
    for (int i = 0; i < 17; ++i)
    {
        EXPECT_LE(std::stol(after[i]) - std::stol(before[i]), kThreads * (64 + 640)) << i;
    }
}
} // namespace
