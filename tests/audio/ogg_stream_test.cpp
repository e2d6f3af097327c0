/*
 * Tests OggStream, which decodes an Ogg Vorbis file held in memory into interleaved 16-bit
 * samples, one chunk per Read call. Each test encodes a tone with the test encoder, wraps the
 * bytes in a SoundRecord through EncodedStream and opens a stream with the memory callbacks. It
 * then calls Read, either directly or through Gather. Every Read takes a buffer, a loop flag and
 * an atomic "wanted" flag, and returns a Chunk whose ok, bytes and reachedEnd fields the tests
 * check. When looping, the stream resumes at the record's loopPoint, which the tests treat as a
 * frame index.
 */
#include "audio/ogg_memory_reader.h"
#include "audio/ogg_stream.h"

#include "tests/audio/ogg_encoder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{

constexpr long kRate = 44100;
// 24576 bytes hold 6144 stereo frames of two 16-bit samples each (6144 × 2 × 2), which is what
// every full chunk in these tests returns.
constexpr size_t kChunkBytes = 24576;

// Holds an encoded file and hands out records over it, as the stream table does.
struct EncodedStream
{
    std::shared_ptr<std::string> bytes;
    SoundRecord Record(uint32_t loopPoint) const
    {
        SoundRecord record;
        // The aliasing shared_ptr constructor shares ownership of the string while pointing at its
        // first byte. The record therefore keeps the encoded bytes alive for as long as any copy
        // of it exists, even after the EncodedStream itself is gone.
        record.owner = std::shared_ptr<const unsigned char>(
            bytes, reinterpret_cast<const unsigned char*>(bytes->data()));
        record.data = record.owner.get();
        record.size = static_cast<uint32_t>(bytes->size());
        record.loopPoint = loopPoint;
        return record;
    }
};

// Records handed out by one EncodedStream, including ones with different loop points, all point at
// the same shared bytes.
EncodedStream Encode(const std::vector<int16_t>& samples, int channels)
{
    return EncodedStream{std::make_shared<std::string>(EncodeOgg(samples, channels, kRate))};
}

// Silence for the first `quiet` frames, then a loud tone up to `frames`.
std::vector<int16_t> QuietThenLoud(size_t quiet, size_t frames)
{
    std::vector<int16_t> samples = Tone(frames, 2, 440.0f, kRate, {0.8f, 0.8f});
    // The tone is stereo, so `quiet` frames cover quiet × 2 interleaved samples.
    std::fill(samples.begin(), samples.begin() + static_cast<long>(quiet * 2), 0);
    return samples;
}

// Decodes chunk after chunk until `frames` frames were gathered or a chunk fails.
std::vector<int16_t> Gather(OggStream& stream, bool loop, size_t frames,
                            std::vector<OggStream::Chunk>* chunks = nullptr)
{
    // The flag stays true throughout, so Read never stops for lack of interest; the not-wanted
    // path has its own test below.
    std::atomic<bool> wanted{true};
    std::vector<int16_t> out;
    std::vector<char> buffer(kChunkBytes);
    // The limit counts interleaved samples as if the stream were stereo, and whole chunks are
    // appended, so the result can run past `frames`. Callers that want the whole file pass a limit
    // far beyond it and rely on reachedEnd instead.
    while (out.size() < frames * 2)
    {
        const OggStream::Chunk chunk = stream.Read(buffer.data(), buffer.size(), loop, wanted);
        if (chunks)
            chunks->push_back(chunk);
        if (!chunk.ok)
            break;
        const size_t old = out.size();
        // chunk.bytes counts bytes, two per 16-bit sample.
        out.resize(old + chunk.bytes / 2);
        std::memcpy(out.data() + old, buffer.data(), chunk.bytes);
        // This is checked after copying because the last chunk of a one-shot stream carries both
        // samples and the end flag.
        if (chunk.reachedEnd)
            break;
    }
    return out;
}

} // namespace

TEST(OggStream, OneShotStreamDecodesEverythingAndPlaysItsLastPartialChunk)
{
    const size_t frames = 20000; // three full chunks of 6144 frames and a partial one of 1568
    const EncodedStream file = Encode(Tone(frames, 2, 440.0f, kRate, {0.5f, 0.5f}), 2);
    OggStream stream;
    ASSERT_TRUE(stream.Open(file.Record(0), MakeOggMemoryCallbacks()));
    EXPECT_EQ(stream.Rate(), 44100u);
    EXPECT_EQ(stream.Channels(), 2);

    std::vector<OggStream::Chunk> chunks;
    // Ten times the file length means reachedEnd, not the frame limit, is what stops the loop.
    const std::vector<int16_t> pcm = Gather(stream, false, frames * 10, &chunks);
    EXPECT_EQ(pcm.size(), frames * 2);
    ASSERT_EQ(chunks.size(), 4u);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_TRUE(chunks[i].ok);
        EXPECT_EQ(chunks[i].bytes, kChunkBytes);
        EXPECT_FALSE(chunks[i].reachedEnd);
    }
    EXPECT_TRUE(chunks[3].ok);
    // 20000 − 3 × 6144 = 1568 frames remain, and at 4 bytes per stereo frame that gives 6272
    // bytes.
    EXPECT_EQ(chunks[3].bytes, (frames - 3 * 6144) * 4);
    EXPECT_TRUE(chunks[3].reachedEnd);

    // Past the end nothing more comes, and the end is reported again.
    std::atomic<bool> wanted{true};
    std::vector<char> buffer(kChunkBytes);
    const OggStream::Chunk after = stream.Read(buffer.data(), buffer.size(), false, wanted);
    EXPECT_FALSE(after.ok);
    EXPECT_TRUE(after.reachedEnd);
}

TEST(OggStream, LoopingResumesAtTheLoopPoint)
{
    const size_t quiet = 8000;
    const size_t frames = 20000;
    const EncodedStream file = Encode(QuietThenLoud(quiet, frames), 2);
    struct Case
    {
        uint32_t loopPoint;
        bool loudAfterWrap;
    };
    // The silence ends at frame 8000. A loop point of 0 therefore resumes in silence, while 8000
    // and 12000 resume inside the tone.
    for (const Case c : {Case{0, false}, Case{static_cast<uint32_t>(quiet), true}, Case{12000, true}})
    {
        SCOPED_TRACE(c.loopPoint);
        OggStream stream;
        ASSERT_TRUE(stream.Open(file.Record(c.loopPoint), MakeOggMemoryCallbacks()));
        // Three file lengths, 60000 frames, reach past the second wrap for every loop point here.
        const std::vector<int16_t> pcm = Gather(stream, true, frames * 3);
        ASSERT_GE(pcm.size(), frames * 3 * 2);
        // The first pass is exact.
        EXPECT_LT(MeanLevel(pcm.data() + 1000 * 2, 6000, 2, 0), 50.0);
        // Frames 10000 to 18000 of the first pass lie inside the tone.
        EXPECT_GT(MeanLevel(pcm.data() + 10000 * 2, 8000, 2, 0), 5000.0);
        // Just after the wrap (leaving room for the decoder's overlap blend).
        const double afterWrap = MeanLevel(pcm.data() + (frames + 2048) * 2, 4000, 2, 0);
        if (c.loudAfterWrap)
            EXPECT_GT(afterWrap, 5000.0);
        else
            EXPECT_LT(afterWrap, 50.0);
        // The second pass is as long as the data from the loop point, so the second wrap lands there.
        const size_t secondWrap = frames + (frames - c.loopPoint);
        // The window starts 3000 frames before the second wrap. For every loop point that is file
        // frame 17000, inside the tone; for example, with loop point 12000 the wrap is at 28000,
        // and 25000 is 5000 frames past 12000.
        EXPECT_GT(MeanLevel(pcm.data() + (secondWrap - 3000) * 2, 2000, 2, 0), 5000.0);
        const double afterSecondWrap = MeanLevel(pcm.data() + (secondWrap + 2048) * 2, 2000, 2, 0);
        if (c.loudAfterWrap)
            EXPECT_GT(afterSecondWrap, 5000.0);
        else
            EXPECT_LT(afterSecondWrap, 50.0);
    }
}

TEST(OggStream, LoopThatCannotResumeEndsInsteadOfSpinning)
{
    const size_t frames = 10000;
    const EncodedStream file = Encode(Tone(frames, 2, 440.0f, kRate, {0.5f, 0.5f}), 2);
    // The first two loop points sit at and one past the end of the 10000 frames, and the third
    // lies far beyond the file, so none leaves anything to resume from.
    for (const uint32_t loopPoint :
         {static_cast<uint32_t>(frames), static_cast<uint32_t>(frames + 1), 4000000000u})
    {
        SCOPED_TRACE(loopPoint);
        OggStream stream;
        ASSERT_TRUE(stream.Open(file.Record(loopPoint), MakeOggMemoryCallbacks()));
        std::vector<OggStream::Chunk> chunks;
        const std::vector<int16_t> pcm = Gather(stream, true, frames * 4, &chunks);
        // Exactly one pass of 10000 stereo frames comes out, even though Gather asked for four.
        EXPECT_EQ(pcm.size(), frames * 2);
        ASSERT_FALSE(chunks.empty());
        EXPECT_TRUE(chunks.back().reachedEnd);
    }
}

TEST(OggStream, ChunkFailsOnceTheStreamIsNoLongerWanted)
{
    const EncodedStream file = Encode(Tone(10000, 2, 440.0f, kRate, {0.5f, 0.5f}), 2);
    OggStream stream;
    ASSERT_TRUE(stream.Open(file.Record(0), MakeOggMemoryCallbacks()));
    // With wanted already false, the read fails at once and writes no bytes, even though looping
    // is on.
    std::atomic<bool> wanted{false};
    std::vector<char> buffer(kChunkBytes);
    const OggStream::Chunk chunk = stream.Read(buffer.data(), buffer.size(), true, wanted);
    EXPECT_FALSE(chunk.ok);
    EXPECT_EQ(chunk.bytes, 0u);
}

TEST(OggStream, MonoStreamReportsOneChannel)
{
    const EncodedStream file = Encode(Tone(5000, 1, 440.0f, 22050, {0.5f}), 1);
    OggStream stream;
    ASSERT_TRUE(stream.Open(file.Record(0), MakeOggMemoryCallbacks()));
    EXPECT_EQ(stream.Channels(), 1);
    // The 100000-frame limit is never reached; the end of the 5000 mono samples is what stops
    // Gather.
    const std::vector<int16_t> pcm = Gather(stream, false, 100000);
    EXPECT_EQ(pcm.size(), 5000u);
}

TEST(OggStream, DataThatIsNoOggDoesNotOpen)
{
    // The bytes begin with the Ogg capture pattern but are no valid stream, so the refusal cannot
    // rest on the first four bytes alone.
    auto bytes = std::make_shared<std::string>("OggS but not really an ogg vorbis file at all");
    const EncodedStream file{bytes};
    OggStream stream;
    EXPECT_FALSE(stream.Open(file.Record(0), MakeOggMemoryCallbacks()));
    EXPECT_FALSE(stream.IsOpen());
    // A truncated real file fails too.
    const EncodedStream real = Encode(Tone(5000, 2, 440.0f, kRate, {0.5f, 0.5f}), 2);
    // A real file is cut to its first 40 bytes, and the same stream object that just failed to
    // open is reused for this attempt.
    auto cut = std::make_shared<std::string>(real.bytes->substr(0, 40));
    EXPECT_FALSE(stream.Open(EncodedStream{cut}.Record(0), MakeOggMemoryCallbacks()));
}
