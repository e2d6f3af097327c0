/*
 * Checks the fixed-capacity audio job ring. Jobs come out in the order they were pushed, even
 * after the indices wrap. A Push into a full ring blocks until a Pop frees a slot.
 */
#include "audio/audio_job_ring.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace
{

// Only the buffer field varies, so it serves as each job's sequence number in the checks.
AudioJob Job(ALuint buffer)
{
    return AudioJob{buffer, nullptr, nullptr, 44100};
}

} // namespace

TEST(AudioJobRing, JobsComeOutOldestFirstAcrossTheWrap)
{
    AudioJobRing ring;
    ALuint next = 1;
    ALuint expected = 1;
    AudioJob job;
    // Rounds of uneven size move the head all around the ring, so every slot is written and read past
    // the wrap more than once; the ring is filled to the brim on the way.
    const int rounds[][2] = {{100, 90}, {118, 100}, {100, 128}, {77, 50}, {101, 128}, {128, 128}, {5, 5}};
    for (const auto& round : rounds)
    {
        // A Push on a full ring waits, so each round must fit. The count reaches 128 in the
        // second, third, fifth and sixth rounds, and 629 jobs pass through in all.
        ASSERT_LE(ring.Count() + round[0], AudioJobRing::kCapacity);
        for (int i = 0; i < round[0]; ++i)
            ring.Push(Job(next++));
        for (int i = 0; i < round[1]; ++i)
        {
            ASSERT_TRUE(ring.Pop(job));
            EXPECT_EQ(job.buffer, expected++);
        }
    }
    EXPECT_EQ(ring.Count(), 0);
    EXPECT_FALSE(ring.Pop(job));
}

TEST(AudioJobRing, PostingIntoAFullRingWaitsForAFreeSlot)
{
    AudioJobRing ring;
    for (ALuint i = 0; i < AudioJobRing::kCapacity; ++i)
        ring.Push(Job(i));
    ASSERT_EQ(ring.Count(), AudioJobRing::kCapacity);

    std::atomic<bool> posted{false};
    std::thread poster(
        [&]
        {
            ring.Push(Job(1000));
            posted = true;
        });
    // The pause gives the poster time to reach Push, where it should still be waiting.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(posted) << "the 129th job must wait while 128 are queued";
    EXPECT_EQ(ring.Count(), AudioJobRing::kCapacity);

    AudioJob job;
    ASSERT_TRUE(ring.Pop(job));
    EXPECT_EQ(job.buffer, 0u);
    // Freeing one slot lets the blocked Push finish, and polling with a ten-second limit waits for
    // it without sleeping a fixed time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!posted && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    poster.join();
    ASSERT_TRUE(posted);
    EXPECT_EQ(ring.Count(), AudioJobRing::kCapacity);
    // Jobs 1 to 127 stay ahead of job 1000, which took the freed slot at the back.
    for (ALuint i = 1; i < AudioJobRing::kCapacity; ++i)
    {
        ASSERT_TRUE(ring.Pop(job));
        EXPECT_EQ(job.buffer, i);
    }
    ASSERT_TRUE(ring.Pop(job));
    EXPECT_EQ(job.buffer, 1000u);
}
