/*
 * Checks the in-memory read, seek and tell callbacks over a SoundRecord that points at
 * caller-owned bytes and keeps a size and a position. A table of steps runs in order against one
 * record, so each step's expected value depends on where the steps before it left the position.
 * The other two tests cover the size-times-count overflow in reads and the message for an unknown
 * seek origin.
 */
#include "audio/ogg_memory_reader.h"
#include "audio/sound_record.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <numeric>
#include <vector>

namespace
{

// One scripted call against the record; Tell uses only expected, and whence matters only for Seek.
struct Step
{
    enum Kind
    {
        Read,
        Seek,
        Tell
    } kind;
    long long argument; // bytes to read, or seek offset
    int whence;
    long long expected; // bytes read, or the position after the step
};

} // namespace

TEST(OggMemoryReader, SeekTellReadStayInsideTheData)
{
    std::vector<unsigned char> data(1000);
    // Bytes count up from 0 and wrap at 256, so every read can be matched against data at the old
    // position.
    std::iota(data.begin(), data.end(), 0);
    SoundRecord record;
    record.data = data.data();
    record.size = static_cast<uint32_t>(data.size());

    // Seeks clamp to [0, 1000] in every direction, even with offsets at the 64-bit limit. A read
    // at the end returns 0, and a read of 4096 from 900 returns the 100 bytes left.
    const Step steps[] = {
        {Step::Tell, 0, 0, 0},
        {Step::Read, 10, 0, 10},
        {Step::Tell, 0, 0, 10},
        {Step::Seek, 0, SEEK_END, 1000},
        {Step::Tell, 0, 0, 1000},
        {Step::Read, 16, 0, 0},
        {Step::Seek, -100, SEEK_END, 900},
        {Step::Read, 4096, 0, 100},
        {Step::Tell, 0, 0, 1000},
        {Step::Seek, 50, SEEK_SET, 50},
        {Step::Seek, 25, SEEK_CUR, 75},
        {Step::Seek, -500, SEEK_CUR, 0},
        {Step::Seek, 5000, SEEK_SET, 1000},
        {Step::Seek, -5000, SEEK_SET, 0},
        {Step::Seek, 10, SEEK_END, 1000},
        {Step::Seek, 0x7FFFFFFFFFFFFFFFll, SEEK_CUR, 1000},
        {Step::Seek, -0x7FFFFFFFFFFFFFFFll, SEEK_END, 0},
        {Step::Seek, 400, SEEK_SET, 400},
        {Step::Seek, 30, 7, 400}, // unknown whence changes nothing
        {Step::Read, 0, 0, 0},
        {Step::Tell, 0, 0, 400},
    };
    unsigned char out[4096];
    for (size_t i = 0; i < sizeof(steps) / sizeof(steps[0]); ++i)
    {
        const Step& step = steps[i];
        SCOPED_TRACE(i);
        // Kept to check that read bytes come from, and the position advances by, exactly what was
        // there before the step.
        const uint32_t before = record.position;
        switch (step.kind)
        {
        case Step::Read:
        {
            const size_t n = ogg_mem_read(out, 1, static_cast<size_t>(step.argument), &record);
            EXPECT_EQ(static_cast<long long>(n), step.expected);
            for (size_t k = 0; k < n; ++k)
                ASSERT_EQ(out[k], data[before + k]);
            EXPECT_EQ(record.position, before + n);
            break;
        }
        case Step::Seek:
            // Seek reports 0 in every case here, clamped offsets and the unknown whence included.
            EXPECT_EQ(ogg_mem_seek(&record, step.argument, step.whence), 0);
            EXPECT_EQ(static_cast<long long>(record.position), step.expected);
            break;
        case Step::Tell:
            EXPECT_EQ(ogg_mem_tell(&record), step.expected);
            break;
        }
    }
}

TEST(OggMemoryReader, ReadCountsSizeTimesCountAndSurvivesOverflow)
{
    std::vector<unsigned char> data(64, 7);
    SoundRecord record;
    record.data = data.data();
    record.size = 64;
    unsigned char out[64];
    EXPECT_EQ(ogg_mem_read(out, 4, 8, &record), 32u);
    // After 32 bytes, 32 remain; SIZE_MAX / 2 times 3 overflows size_t, yet the read still returns
    // just the 32 left and stops at the end.
    EXPECT_EQ(ogg_mem_read(out, SIZE_MAX / 2, 3, &record), 32u);
    EXPECT_EQ(record.position, 64u);
}

TEST(OggMemoryReader, UnknownWhenceIsReported)
{
    SoundRecord record;
    testing::internal::CaptureStdout();
    // Only the printed message is checked here.
    ogg_mem_seek(&record, 0, 42);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "*** ERROR *** Unknown seek command in VorbisSeek\n");
}
