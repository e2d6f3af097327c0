/*
 * Tests the sound-file decoders: DecodeWaveBytes and DecodeWaveFile for RIFF WAVE data, and
 * DecodeOggFile for Ogg Vorbis files. Each fills a DecodedSound with separate left and right
 * sample vectors and a rate. The helpers build WAVE bytes by hand in little-endian order, and a
 * test may declare chunk sizes that differ from the bytes that follow. This lets the decoder's
 * walk over chunks be checked against short, overlong and absent data. The tests capture standard
 * output and standard error and compare them in full: header checks print to stdout, while
 * refusals name the sound on stderr.
 */
#include "audio/sound_file.h"

#include "tests/audio/ogg_encoder.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace
{

// Bytes go out least significant first: 0x12345678 is pushed as 78 56 34 12.
void PutU32(std::vector<unsigned char>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

void PutU16(std::vector<unsigned char>& out, uint16_t v)
{
    out.push_back(static_cast<unsigned char>(v));
    out.push_back(static_cast<unsigned char>(v >> 8));
}

// The declared size is written as given and the body is copied whole, so the two may disagree on
// purpose; no pad byte follows an odd-length body.
void PutChunk(std::vector<unsigned char>& out, const char* id, uint32_t declaredSize,
              const std::vector<unsigned char>& body)
{
    // Room first: GCC 12 at -O3 misreads a range insert into an empty vector as an overflow.
    out.reserve(out.size() + 8 + body.size());
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<unsigned char>(id[i]));
    PutU32(out, declaredSize);
    out.insert(out.end(), body.begin(), body.end());
}

// The body of a "fmt " chunk; the extensible tag gets its 24 further bytes with `subFormat` in the GUID.
std::vector<unsigned char> Fmt(uint16_t channels, uint32_t rate, uint16_t bits = 16, uint16_t tag = 1,
                               uint16_t subFormat = 1)
{
    std::vector<unsigned char> body;
    PutU16(body, tag);
    PutU16(body, channels);
    PutU32(body, rate);
    // Byte rate and block align follow from the other fields. For example, 44100 Hz, 2 channels
    // and 16 bits give 176400 bytes a second and 4 bytes a frame.
    PutU32(body, rate * channels * (bits / 8u));
    PutU16(body, static_cast<uint16_t>(channels * (bits / 8u)));
    PutU16(body, bits);
    // The extension holds a size of 22 for the bytes that follow, the valid bits, the channel-mask
    // field and a 16-byte subformat GUID. The GUID's first two bytes carry `subFormat` and the
    // rest are zeros. Together with the 16 base bytes this makes the 40 that the extensible cases
    // declare.
    if (tag == 0xFFFE)
    {
        PutU16(body, 22);
        PutU16(body, bits);
        PutU32(body, 3);
        PutU16(body, subFormat);
        body.insert(body.end(), 14, 0);
    }
    return body;
}

// Samples are written as little-endian 16-bit words in the given order, so a stereo vector
// alternates left and right.
std::vector<unsigned char> Samples(const std::vector<int16_t>& samples)
{
    std::vector<unsigned char> body;
    for (int16_t s : samples)
        PutU16(body, static_cast<uint16_t>(s));
    return body;
}

std::vector<unsigned char> Riff(const std::vector<unsigned char>& chunks)
{
    std::vector<unsigned char> out = {'R', 'I', 'F', 'F'};
    // The RIFF size counts the "WAVE" tag plus the chunks, not the 8-byte RIFF header itself.
    PutU32(out, static_cast<uint32_t>(chunks.size() + 4));
    out.insert(out.end(), {'W', 'A', 'V', 'E'});
    out.insert(out.end(), chunks.begin(), chunks.end());
    return out;
}

std::vector<unsigned char> Join(std::initializer_list<std::vector<unsigned char>> parts)
{
    std::vector<unsigned char> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

std::vector<unsigned char> ChunkBytes(const char* id, uint32_t declaredSize,
                                      const std::vector<unsigned char>& body)
{
    std::vector<unsigned char> out;
    PutChunk(out, id, declaredSize, body);
    return out;
}

} // namespace

TEST(WaveFile, ChunksAreWalkedAndCheckedAgainstTheEnd)
{
    // These are three stereo frames: left 1, 2, 3 and right −1, −2, −3.
    const std::vector<int16_t> stereo = {1, -1, 2, -2, 3, -3};
    const std::vector<unsigned char> stereoData = Samples(stereo);
    struct Case
    {
        const char* label;
        std::vector<unsigned char> bytes;
        bool loads;
        const char* printed;
        std::vector<int16_t> left;
        std::vector<int16_t> right;
        uint32_t rate;
    };
    // `printed` is everything the decoder writes to stdout, so a successful load must print
    // nothing. In the LIST case, an odd 3-byte body is followed at once by the fmt header with no
    // pad byte, and the file still loads. A header cut after six bytes prints "not WAVE", so the
    // RIFF tag passes its own check before the WAVE tag is tested.
    const Case cases[] = {
        {"stereo",
         Riff(Join({ChunkBytes("fmt ", 16, Fmt(2, 44100)), ChunkBytes("data", 12, stereoData)})),
         true,
         "",
         {1, 2, 3},
         {-1, -2, -3},
         44100},
        {"mono plays the same samples on both sides",
         Riff(Join({ChunkBytes("fmt ", 16, Fmt(1, 22050)), ChunkBytes("data", 12, stereoData)})),
         true,
         "",
         {1, -1, 2, -2, 3, -3},
         {1, -1, 2, -2, 3, -3},
         22050},
        {"other chunks are skipped",
         Riff(Join({ChunkBytes("LIST", 3, {9, 9, 9}), ChunkBytes("fmt ", 16, Fmt(2, 44100)),
                    ChunkBytes("data", 12, stereoData)})),
         true,
         "",
         {1, 2, 3},
         {-1, -2, -3},
         44100},
        {"data size past the end takes what is there",
         Riff(Join({ChunkBytes("fmt ", 16, Fmt(2, 44100)), ChunkBytes("data", 4000, stereoData)})),
         true,
         "",
         {1, 2, 3},
         {-1, -2, -3},
         44100},
        {"odd trailing byte of data is dropped",
         Riff(Join({ChunkBytes("fmt ", 16, Fmt(2, 44100)), ChunkBytes("data", 13, Join({stereoData, {7}}))})),
         true,
         "",
         {1, 2, 3},
         {-1, -2, -3},
         44100},
        {"extensible format holding 16-bit PCM",
         Riff(Join({ChunkBytes("fmt ", 40, Fmt(2, 48000, 16, 0xFFFE)), ChunkBytes("data", 12, stereoData)})),
         true,
         "",
         {1, 2, 3},
         {-1, -2, -3},
         48000},
        {"not RIFF", {'R', 'I', 'F', 'X', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}, false, "not RIFF\n", {}, {}, 0},
        {"empty file", {}, false, "not RIFF\n", {}, {}, 0},
        {"not WAVE", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'V', 'I', ' '}, false, "not WAVE\n", {}, {}, 0},
        {"header cut short", {'R', 'I', 'F', 'F', 0, 0}, false, "not WAVE\n", {}, {}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        DecodedSound out;
        testing::internal::CaptureStdout();
        // "snd" is the name the decoder uses in its log lines.
        const bool loaded = DecodeWaveBytes(c.bytes, "snd", out);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
        ASSERT_EQ(loaded, c.loads);
        if (!loaded)
            continue;
        EXPECT_EQ(out.left, c.left);
        EXPECT_EQ(out.right, c.right);
        EXPECT_EQ(out.rate, c.rate);
    }
}

// Each of these once loaded as noise or as an empty sound, or reached a copy from a null pointer; now the
// file is refused with its name in the log and nothing is loaded.
TEST(WaveFile, FilesWithoutPlayableSamplesAreRefusedByName)
{
    // Two stereo frames, used by the cases whose data chunk is complete, so that their refusal
    // comes from the format alone.
    const std::vector<unsigned char> stereoData = Samples({1, -1, 2, -2});
    const std::string noSamples = "Error opening sound file: snd\n";
    struct Case
    {
        const char* label;
        std::vector<unsigned char> bytes;
        std::string logged;
    };
    // The first seven cases leave no complete frame and share one generic message. Mono needs 2
    // bytes a frame and stereo 4, so 1 and 2 bytes fall short. The LIST chunk declaring 0xFFFFFFF0
    // bytes hides the fmt chunk behind it, yet still gets the generic message rather than the
    // no-format one. The "dat" bytes are appended after Riff, outside the declared RIFF size. The
    // tag is printed as a plain number, so the extensible case shows 65534, not its subformat. The
    // 8-byte fmt body ends before the bits field, which sits at offset 14 in the layout Fmt
    // writes.
    const Case cases[] = {
        {"empty data chunk", Riff(Join({ChunkBytes("fmt ", 16, Fmt(2, 44100)), ChunkBytes("data", 0, {})})),
         noSamples},
        {"one-byte data chunk",
         Riff(Join({ChunkBytes("fmt ", 16, Fmt(1, 44100)), ChunkBytes("data", 1, {7})})), noSamples},
        {"stereo data shorter than one frame",
         Riff(Join({ChunkBytes("fmt ", 16, Fmt(2, 44100)), ChunkBytes("data", 2, {7, 0})})), noSamples},
        {"data chunk cut after its header",
         Riff(Join({ChunkBytes("fmt ", 16, Fmt(2, 44100)), ChunkBytes("data", 12, {})})), noSamples},
        {"no data chunk", Riff(ChunkBytes("fmt ", 16, Fmt(2, 44100))), noSamples},
        {"chunk size running past the end",
         Riff(Join({ChunkBytes("LIST", 0xFFFFFFF0u, {1, 2, 3}), ChunkBytes("fmt ", 16, Fmt(2, 44100))})),
         noSamples},
        {"chunk header cut short", Join({Riff(ChunkBytes("fmt ", 16, Fmt(2, 44100))), {'d', 'a', 't'}}),
         noSamples},
        {"8-bit samples",
         Riff(Join({ChunkBytes("fmt ", 16, Fmt(2, 44100, 8)), ChunkBytes("data", 4, stereoData)})),
         "Unsupported sound file: snd holds 8-bit PCM, 2 channels, 44100 Hz\n"},
        {"65535 channels",
         Riff(Join({ChunkBytes("fmt ", 16, Fmt(65535, 44100)), ChunkBytes("data", 8, stereoData)})),
         "Unsupported sound file: snd holds 16-bit PCM, 65535 channels, 44100 Hz\n"},
        {"no channels",
         Riff(Join({ChunkBytes("fmt ", 16, Fmt(0, 44100)), ChunkBytes("data", 8, stereoData)})),
         "Unsupported sound file: snd holds 16-bit PCM, 0 channels, 44100 Hz\n"},
        {"rate 0", Riff(Join({ChunkBytes("fmt ", 16, Fmt(1, 0)), ChunkBytes("data", 8, stereoData)})),
         "Unsupported sound file: snd holds 16-bit PCM, 1 channel, 0 Hz\n"},
        {"float samples",
         Riff(Join({ChunkBytes("fmt ", 16, Fmt(2, 44100, 32, 3)), ChunkBytes("data", 8, stereoData)})),
         "Unsupported sound file: snd holds 32-bit format 3, 2 channels, 44100 Hz\n"},
        {"extensible format holding floats",
         Riff(
             Join({ChunkBytes("fmt ", 40, Fmt(2, 44100, 16, 0xFFFE, 3)), ChunkBytes("data", 8, stereoData)})),
         "Unsupported sound file: snd holds 16-bit format 65534, 2 channels, 44100 Hz\n"},
        {"data before any fmt", Riff(ChunkBytes("data", 8, stereoData)),
         "Unsupported sound file: snd holds no format chunk\n"},
        {"fmt chunk too short to hold the sample size",
         Riff(Join(
             {ChunkBytes("fmt ", 8, {1, 0, 2, 0, 0x44, 0xAC, 0, 0}), ChunkBytes("data", 8, stereoData)})),
         "Unsupported sound file: snd holds a format chunk of 8 bytes\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        DecodedSound out;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const bool loaded = DecodeWaveBytes(c.bytes, "snd", out);
        // Both streams are compared, so a refusal must go to stderr and leave stdout empty.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.logged);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_FALSE(loaded);
    }
}

TEST(WaveFile, FileIsNamedOnStandardOutput)
{
    TempDir dir;
    const auto path = dir / "beep.wav";
    const std::vector<unsigned char> bytes =
        Riff(Join({ChunkBytes("fmt ", 16, Fmt(2, 44100)), ChunkBytes("data", 4, Samples({5, 6}))}));
    // The file is written under the same directory that `path` points into.
    dir.Write("beep.wav", std::string(bytes.begin(), bytes.end()));
    DecodedSound out;
    testing::internal::CaptureStdout();
    // DecodeWaveFile names the file by its path on stdout before decoding; "beep" is the sound
    // name.
    EXPECT_TRUE(DecodeWaveFile(path.string(), "beep", out));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "wave file \"" + path.string() + "\"\n");
    // The single stereo frame {5, 6} splits into a left 5 and a right 6.
    EXPECT_EQ(out.left, std::vector<int16_t>{5});
    EXPECT_EQ(out.right, std::vector<int16_t>{6});
}

// Redirected standard output is block-buffered: the lines must already be in the file while the program
// still runs, or a crash or kill loses them and they land out of order beside the unbuffered debug log.
TEST(WaveFile, MessagesReachRedirectedStandardOutputAtOnce)
{
    TempDir dir;
    const auto captured = dir / "stdout.txt";
    const auto missing = dir / "missing.wav";
    // Flushing first makes anything already buffered go to the real stdout instead of into the
    // capture file.
    std::fflush(stdout);
    // A duplicate of the real descriptor is kept so it can be put back after the test.
    const int saved = ::dup(STDOUT_FILENO);
    ASSERT_GE(saved, 0);
    // The file is truncated so the check sees only this run's output. After dup2 it becomes
    // descriptor 1, and the spare descriptor is closed.
    const int file = ::open(captured.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(file, 0);
    ::dup2(file, STDOUT_FILENO);
    ::close(file);

    DecodedSound out;
    // The file does not exist, so decoding fails after printing its two lines.
    const bool decoded = DecodeWaveFile(missing.string(), "missing", out);
    // The file is read before any flush here, so only what DecodeWaveFile itself already pushed
    // out is counted.
    std::ifstream in(captured, std::ios::binary);
    const std::string seen((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    // Anything still buffered is flushed into the capture file before descriptor 1 is restored, so
    // it cannot appear later on the real output.
    std::fflush(stdout);
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    EXPECT_FALSE(decoded);
    // A missing file prints the same "not RIFF" line as an empty one, after the name line.
    EXPECT_EQ(seen, "wave file \"" + missing.string() + "\"\nnot RIFF\n");
}

TEST(OggFile, StereoSplitsIntoItsChannelsAndMonoFeedsBoth)
{
    TempDir dir;
    const size_t frames = 30000;
    // The amplitudes are 0.8 left and 0 right, so a channel swap would flip both level checks
    // below.
    const std::string stereo = EncodeOgg(Tone(frames, 2, 440.0f, 44100, {0.8f, 0.0f}), 2, 44100);
    const std::string mono = EncodeOgg(Tone(frames, 1, 440.0f, 22050, {0.8f}), 1, 22050);
    dir.Write("stereo.ogg", stereo);
    dir.Write("mono.ogg", mono);

    DecodedSound out;
    ASSERT_TRUE(DecodeOggFile((dir / "stereo.ogg").string(), "stereo", out));
    EXPECT_EQ(out.rate, 44100u);
    ASSERT_EQ(out.left.size(), frames);
    ASSERT_EQ(out.right.size(), frames);
    // The thresholds of 10000 and 200 leave room for small values on the silent side while still
    // telling the channels apart.
    EXPECT_GT(MeanLevel(out.left.data(), frames, 1, 0), 10000.0);
    EXPECT_LT(MeanLevel(out.right.data(), frames, 1, 0), 200.0);

    DecodedSound monoOut;
    ASSERT_TRUE(DecodeOggFile((dir / "mono.ogg").string(), "mono", monoOut));
    EXPECT_EQ(monoOut.rate, 22050u);
    // Every sample on both sides: the sound keeps its length and speed.
    ASSERT_EQ(monoOut.left.size(), frames);
    EXPECT_EQ(monoOut.left, monoOut.right);
}

TEST(OggFile, FailuresAreLoggedByName)
{
    TempDir dir;
    dir.Write("broken.ogg", "this is not an ogg file, just text long enough to be read");
    // Sound headers and an end of stream, with not one sample between them.
    dir.Write("silent.ogg", EncodeOgg({}, 2, 44100));
    struct Case
    {
        std::string path;
        std::string log;
    };
    // A missing file and a headers-only file both get the generic message; only data that the Ogg
    // Vorbis opener rejects gets the ogg-specific one.
    const Case cases[] = {
        {(dir / "missing.ogg").string(), "Error opening sound file: snd\n"},
        {(dir / "broken.ogg").string(), "Error opening ogg vorbis file: snd\n"},
        {(dir / "silent.ogg").string(), "Error opening sound file: snd\n"},
    };
    for (const Case& c : cases)
    {
        DecodedSound out;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(DecodeOggFile(c.path, "snd", out));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.log);
    }
}
