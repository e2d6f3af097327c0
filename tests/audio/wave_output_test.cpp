/*
 * Plays a sound through qoAudio with OpenAL Soft's wave-file backend in place of an output device,
 * then reads back the file it writes to check stereo panning. The test writes an OpenAL Soft
 * config and points the library at it through environment variables. It places an encoded tone
 * under a temporary directory that becomes the working directory, and plays the tone once on each
 * side of the listener. PlayAndMeasure decodes the written file with DecodeWaveBytes and returns
 * the mean level of each channel.
 */
#include "audio/audio_system.h"
#include "audio/sound.h"
#include "audio/sound_file.h"

#include "tests/audio/ogg_encoder.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>

namespace
{

struct ChannelLevels
{
    double left = 0.0;
    double right = 0.0;
};

// Plays one short sound at `x` (listener at the origin, 20 units back) through OpenAL Soft's wave-file
// writer and measures both channels of what it wrote.
ChannelLevels PlayAndMeasure(const TempDir& dir, float x)
{
    const auto output = dir / "out.wav";
    // The old file is removed first so a result from the previous call cannot be measured.
    std::filesystem::remove(output);
    {
        // The qoAudio object lives in an inner block, so it is destroyed before the output file is
        // opened.
        qoAudio audio;
        EXPECT_TRUE(audio.Initialise());
        audio.LoadSound("sfx/", "tone");
        qo_sound* sound = audio.PlaySound("tone", 1.0f, 0.0f, 0.0f, -20.0f, true, 1.0f, true, x, 0.0f);
        EXPECT_NE(sound, nullptr);
        if (!sound)
            return {};
        // The writer mixes in real time.
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        sound->Release();
    }
    std::ifstream in(output, std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                           std::istreambuf_iterator<char>());
    DecodedSound written;
    testing::internal::CaptureStdout();
    const bool parsed = DecodeWaveBytes(bytes, "out.wav", written);
    // The decoder's stdout is captured only to keep it out of the test output.
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(parsed) << "the wave writer produced no readable file";
    // 4410 frames are a tenth of a second at the configured 44100 Hz.
    EXPECT_GT(written.left.size(), 4410u);
    ChannelLevels levels;
    levels.left = MeanLevel(written.left.data(), written.left.size(), 1, 0);
    levels.right = MeanLevel(written.right.data(), written.right.size(), 1, 0);
    return levels;
}

} // namespace

TEST(WaveOutput, SoundRightOfTheListenerIsLouderOnTheRight)
{
    TempDir dir;
    dir.Write("alsoft.conf",
              "[general]\ndrivers = wave\nchannels = stereo\nsample-type = int16\nfrequency = 44100\n"
              "hrtf = false\n[wave]\nfile = " +
                  (dir / "out.wav").string() + "\n");
    // Both variables are set before any qoAudio object exists.
    setenv("ALSOFT_CONF", (dir / "alsoft.conf").c_str(), 1);
    setenv("ALSOFT_DRIVERS", "wave", 1);
    // 44100 frames at 44100 Hz last one second, longer than the 400 ms of playback.
    dir.Write("content/audio/sfx/tone.ogg", EncodeOgg(Tone(44100, 2, 440.0f, 44100, {0.5f, 0.5f}), 2, 44100));
    ScopedWorkingDir cwd(dir.path());

    const ChannelLevels right = PlayAndMeasure(dir, 300.0f);
    EXPECT_GT(right.right, 100.0);
    // Requiring more than 100 and more than twice the other side separates a real pan from an even
    // mix or from silence.
    EXPECT_GT(right.right, 2.0 * right.left) << "left " << right.left << " right " << right.right;

    const ChannelLevels left = PlayAndMeasure(dir, -300.0f);
    EXPECT_GT(left.left, 100.0);
    EXPECT_GT(left.left, 2.0 * left.right) << "left " << left.left << " right " << left.right;
}
