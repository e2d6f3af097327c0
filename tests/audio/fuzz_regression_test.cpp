// Inputs the fuzzers once crashed the sound readers with: each is refused cleanly now.
#include "audio/sound_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
// Lists the files directly inside the source tree's fuzz/regressions folder whose extension, dot
// included, matches; subfolders are not searched.
std::vector<std::filesystem::path> Regressions(const std::string& extension)
{
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::directory_iterator(RAVELWICK_SOURCE_DIR "/fuzz/regressions"))
        if (entry.path().extension() == extension)
            found.push_back(entry.path());
    return found;
}
} // namespace

TEST(SoundFuzzRegressions, OggInputsAreRefused)
{
    const auto inputs = Regressions(".ogg");
    // An empty list would let the loop pass without checking anything, so at least one input is
    // required.
    ASSERT_FALSE(inputs.empty());
    for (const auto& path : inputs)
    {
        DecodedSound sound;
        // The decoder's error output is captured only to keep the log quiet.
        testing::internal::CaptureStderr();
        EXPECT_FALSE(DecodeOggFile(path.string(), path.filename().string(), sound)) << path;
        testing::internal::GetCapturedStderr();
        // A refused input must also leave no decoded samples behind.
        EXPECT_TRUE(sound.left.empty()) << path;
    }
}

TEST(SoundFuzzRegressions, WaveInputsAreRefused)
{
    const auto inputs = Regressions(".wav");
    ASSERT_FALSE(inputs.empty());
    for (const auto& path : inputs)
    {
        // Wave inputs go in as bytes read from the file, whereas the Ogg ones are opened by path.
        std::ifstream in(path, std::ios::binary);
        const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), {});
        DecodedSound sound;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        EXPECT_FALSE(DecodeWaveBytes(bytes, path.filename().string(), sound)) << path;
        testing::internal::GetCapturedStderr();
        testing::internal::GetCapturedStdout();
        EXPECT_TRUE(sound.left.empty()) << path;
    }
}
