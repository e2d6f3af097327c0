// The sample game in game/ played end to end: the real executable on a copy of the game's content, driven
// with keys and the mouse through xdotool, captured from the window, started a second time from what the
// first start built, and heard through OpenAL Soft's wave-file writer.

#include "tests/e2e/sample_game.h"
#include "tests/support/captured_picture.h"
#include "tests/support/game_run.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace
{
using namespace sample_game;
using Rgb = CapturedRgb;

// Opens the menu and picks its last item, which saves and quits.
bool QuitThroughMenu(GameRun& game, const Xvfb& xvfb)
{
    if (!TapUntil(game, xvfb, "Escape", "0.2", "game: menu, player at"))
        return false;
    if (!TapUntil(game, xvfb, "Up", "0.2", "game: menu item 6\n"))
        return false;
    Tap(xvfb, "Return");
    return true;
}

// The dusk sky: a blue-grey above, fading to a warm orange at the horizon.
bool Dusk(Rgb c)
{
    return c.b > c.g && c.b >= c.r && c.r > 60 && c.r < 130;
}

// The sky's warm orange low down, which shows past a level's end when the view does not stop there.
bool LowSky(Rgb c)
{
    return c.r > c.b + 20 && c.g > c.b;
}

fs::file_time_type TimeOf(const fs::path& file)
{
    std::error_code error;
    return fs::last_write_time(file, error);
}
} // namespace

TEST(SampleGame, PlaysASessionSavesItsSettingsAndStartsWarmFromWhatItBuilt)
{
    Xvfb xvfb("1920x1080x24");
    ASSERT_TRUE(xvfb.ready()) << xvfb.error();
    GameFolder folder;
    Prepare(folder);
    const std::string dataHome = "XDG_DATA_HOME=" + (folder.root() / "data").string();
    const fs::path user = folder.root() / "data/Ravelwick/user";
    const fs::path spriteSet = folder.root() / "content/sprites/ravelwick";
    const fs::path fontSet = folder.root() / "content/sprites/fonts";
    const fs::path cache = folder.root() / "content/scripts/main2";

    {
        GameRun game(folder, xvfb, {dataHome});
        ASSERT_TRUE(game.process().WaitForOutput("game: running", kStartDeadline)) << game.Output();
        const unsigned long window = game.FindWindow();
        ASSERT_NE(window, 0ul) << game.Output();
        ASSERT_TRUE(WaitForWidth(xvfb, window, 1920)) << game.Output();
        std::this_thread::sleep_for(500ms);
        const fs::path shot = folder.root() / "first.png";
        ASSERT_TRUE(game.CaptureWindow(window, shot)) << game.Output();

        // Running right reaches the first coin; Space jumps; a click sets where to walk.
        EXPECT_TRUE(TapUntil(game, xvfb, "Right", "1.0", "game: coin 1, run coins 1,")) << game.Output();
        EXPECT_TRUE(TapUntil(game, xvfb, "space", "0.2", "game: jump\n")) << game.Output();
        xvfb.Run({"xdotool", "mousemove", "--window", std::to_string(window), "200", "600", "sleep", "0.2",
                  "mousedown", "1", "sleep", "0.2", "mouseup", "1"});
        EXPECT_TRUE(game.process().WaitForOutput("game: walk to ", 10s)) << game.Output();
        // F11 leaves full screen and comes back.
        EXPECT_TRUE(TapUntil(game, xvfb, "F11", "0.2", "game: full screen off\n")) << game.Output();
        EXPECT_TRUE(WaitForWidth(xvfb, window, 1200)) << game.Output();
        EXPECT_TRUE(TapUntil(game, xvfb, "F11", "0.2", "game: full screen on\n")) << game.Output();
        EXPECT_TRUE(WaitForWidth(xvfb, window, 1920)) << game.Output();
        // In the menu: down to the music volume, one step up, then round to the last item.
        ASSERT_TRUE(TapUntil(game, xvfb, "Escape", "0.2", "game: menu, player at")) << game.Output();
        EXPECT_TRUE(TapUntil(game, xvfb, "Down", "0.2", "game: menu item 1\n")) << game.Output();
        EXPECT_TRUE(TapUntil(game, xvfb, "Right", "0.2", "game: music 80%, sounds 80%\n")) << game.Output();
        EXPECT_TRUE(TapUntil(game, xvfb, "Up", "0.2", "game: menu item 0\n")) << game.Output();
        EXPECT_TRUE(TapUntil(game, xvfb, "Up", "0.2", "game: menu item 6\n")) << game.Output();
        Tap(xvfb, "Return");

        const ProcessResult end = game.Wait(30s);
        ASSERT_TRUE(end.exited) << end.output;
        EXPECT_EQ(end.exitCode, 0) << end.output;
        EXPECT_NE(end.output.find("game: saving config and stats\n"), std::string::npos) << end.output;
        EXPECT_NE(end.output.find("you called SetQuit()"), std::string::npos) << end.output;
        // A cold start builds the fonts and the sprite set and caches the compiled scripts.
        EXPECT_NE(end.output.find("Glyph count:"), std::string::npos) << end.output;
        EXPECT_NE(end.output.find("game: run 1, music 70%, sounds 80%\n"), std::string::npos) << end.output;
        EXPECT_NE(end.output.find("game: run animation 6 frames, coin 8 frames, tiles 2\n"),
                  std::string::npos)
            << end.output;

        CapturedPicture picture;
        ASSERT_TRUE(ReadCapture(shot, picture));
        ASSERT_EQ(picture.width, 1920u);
        ASSERT_EQ(picture.height, 1080u);
        // The dusk sky between the clouds and the hills.
        const Rgb sky = picture.RgbAt(1700, 320);
        EXPECT_TRUE(Dusk(sky)) << sky.r << " " << sky.g << " " << sky.b;
        // The grass along the meadow's top edge and the earth below it.
        const Rgb grass = picture.RgbAt(600, 638);
        EXPECT_TRUE(Grass(grass)) << grass.r << " " << grass.g << " " << grass.b;
        const Rgb earth = picture.RgbAt(600, 760);
        EXPECT_TRUE(Earth(earth)) << earth.r << " " << earth.g << " " << earth.b;
        // The HUD's dark bar over the sky, and its gold coin counter in the glass panel at the top left.
        const Rgb bar = picture.RgbAt(1700, 8);
        EXPECT_LT(bar.r, 50) << bar.r << " " << bar.g << " " << bar.b;
        EXPECT_GT(Count(picture, 40, 20, 300, 75, Gold), 150u);
        // The view stops at the level's left wall, so the player stands left of the centre, feet on the
        // grass, with the first coins to its right; the wall's stone fills the left edge.
        EXPECT_GT(Count(picture, 380, 560, 500, 640, Cloak), 500u);
        EXPECT_EQ(Count(picture, 380, 300, 500, 540, Cloak), 0u);
        EXPECT_GT(Count(picture, 650, 570, 760, 620, Gold), 20u);
        EXPECT_EQ(Count(picture, 0, 700, 90, 1080, LowSky), 0u);
    }
    EXPECT_TRUE(fs::is_regular_file(user / "config"));
    EXPECT_TRUE(fs::is_regular_file(user / "stats1"));
    ASSERT_TRUE(fs::is_regular_file(spriteSet));
    ASSERT_TRUE(fs::is_regular_file(fontSet));
    ASSERT_TRUE(fs::is_regular_file(cache));
    EXPECT_TRUE(fs::is_regular_file(folder.root() / "content_src/sprites_debug/ravelwick.png"));

    // The second start is the game as shipped: no sources, no PNG frames, no fonts. It runs from the cached
    // bytecode and the built sets, and reads the settings the first run saved.
    const auto spriteTime = TimeOf(spriteSet), fontTime = TimeOf(fontSet), cacheTime = TimeOf(cache);
    fs::remove_all(folder.root() / "content_src");
    std::this_thread::sleep_for(20ms);
    GameRun game(folder, xvfb, {dataHome});
    ASSERT_TRUE(game.process().WaitForOutput("game: running", kStartDeadline)) << game.Output();
    const unsigned long window = game.FindWindow();
    ASSERT_NE(window, 0ul) << game.Output();
    ASSERT_TRUE(WaitForWidth(xvfb, window, 1920)) << game.Output();
    std::this_thread::sleep_for(500ms);
    const fs::path shot = folder.root() / "second.png";
    ASSERT_TRUE(game.CaptureWindow(window, shot)) << game.Output();

    // On to the checkpoint, then into the spike pit behind it: held Right walks in again and again, but
    // after each hurt the player cannot be hurt for a moment, and every hurt throws it back out.
    ASSERT_TRUE(HoldRunAndJump(game, xvfb)) << game.Output();
    EXPECT_TRUE(game.process().WaitForOutput("game: checkpoint at ", kStartDeadline)) << game.Output();
    ReleaseRunAndJump(xvfb);
    const auto hurts = [&] { return Occurrences(game.Output(), "game: hurt at "); };
    const size_t beforePit = hurts();
    xvfb.Run({"xdotool", "keydown", "Right", "sleep", "3", "keyup", "Right", "sleep", "3"});
    EXPECT_GE(hurts(), beforePit + 1) << game.Output();
    EXPECT_LE(hurts(), beforePit + 5) << game.Output();
    // A click past the pit walks into the spikes once; the hurt ends the walk.
    const size_t beforeClick = hurts();
    xvfb.Run({"xdotool", "mousemove", "--window", std::to_string(window), "1700", "600", "sleep", "0.2",
              "mousedown", "1", "sleep", "0.2", "mouseup", "1", "sleep", "5"});
    EXPECT_TRUE(game.process().WaitForOutput("game: walk to ", 10s)) << game.Output();
    EXPECT_LE(hurts(), beforeClick + 2) << game.Output();
    ASSERT_TRUE(QuitThroughMenu(game, xvfb)) << game.Output();
    const ProcessResult end = game.Wait(30s);
    ASSERT_TRUE(end.exited) << end.output;
    EXPECT_EQ(end.exitCode, 0) << end.output;
    EXPECT_NE(end.output.find("Could not open main.cpp"), std::string::npos) << end.output;
    EXPECT_EQ(end.output.find("Glyph count:"), std::string::npos) << end.output;
    EXPECT_NE(end.output.find("game: run 2, music 80%, sounds 80%\n"), std::string::npos) << end.output;
    // The first session quit in mid-run through the menu; the second goes on where it was.
    EXPECT_NE(end.output.find("game: resumed thornfield at "), std::string::npos) << end.output;
    EXPECT_NE(end.output.find("game: run animation 6 frames, coin 8 frames, tiles 2\n"), std::string::npos)
        << end.output;
    EXPECT_EQ(TimeOf(spriteSet), spriteTime);
    EXPECT_EQ(TimeOf(fontSet), fontTime);
    EXPECT_EQ(TimeOf(cache), cacheTime);

    CapturedPicture picture;
    ASSERT_TRUE(ReadCapture(shot, picture));
    ASSERT_EQ(picture.width, 1920u);
    EXPECT_GT(Count(picture, 200, 560, 1020, 640, Cloak), 500u);
    EXPECT_GT(Count(picture, 40, 20, 300, 75, Gold), 150u);
}

namespace
{
// The samples of a 16-bit PCM wave file, channels interleaved. OpenAL Soft's writer finishes its header
// only when the device closes; when the sizes are not filled in, the data runs to the end of the file.
bool ReadWave(const fs::path& file, std::vector<int16_t>& samples, int& channels, int& rate)
{
    std::ifstream in(file, std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                           std::istreambuf_iterator<char>());
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
        std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        return false;
    auto u16 = [&](size_t at) { return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8; };
    auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
    int bits = 0;
    for (size_t at = 12; at + 8 <= bytes.size();)
    {
        const uint32_t size = u32(at + 4);
        const size_t body = at + 8;
        if (std::memcmp(&bytes[at], "fmt ", 4) == 0 && body + 16 <= bytes.size())
        {
            channels = int(u16(body + 2));
            rate = int(u32(body + 4));
            bits = int(u16(body + 14));
        }
        else if (std::memcmp(&bytes[at], "data", 4) == 0)
        {
            if (bits != 16 || channels < 1)
                return false;
            size_t end = bytes.size();
            if (size != 0 && size <= end - body)
                end = body + size;
            samples.resize((end - body) / 2);
            std::memcpy(samples.data(), &bytes[body], samples.size() * 2);
            return true;
        }
        at = body + size + (size & 1);
    }
    return false;
}

// Share of a window's energy at one frequency (Goertzel), from 0 to about 1.
double ToneShare(const std::vector<double>& mono, size_t start, size_t length, double frequency, int rate)
{
    const double w = 2.0 * M_PI * frequency / rate;
    const double coefficient = 2.0 * std::cos(w);
    double s1 = 0, s2 = 0, energy = 0;
    for (size_t i = start; i < start + length; ++i)
    {
        // A Hann window keeps the neighbouring tones from leaking in.
        const double x = mono[i] * (0.5 - 0.5 * std::cos(2.0 * M_PI * double(i - start) / double(length)));
        const double s0 = x + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
        energy += x * x;
    }
    const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
    return energy > 0 ? power / (energy * double(length) / 2.0) : 0.0;
}
} // namespace

TEST(SampleGame, TheWrittenAudioHoldsTheMusicAndTheCoinSound)
{
    Xvfb xvfb("1920x1080x24");
    ASSERT_TRUE(xvfb.ready()) << xvfb.error();
    GameFolder folder;
    Prepare(folder);
    const fs::path wave = folder.root() / "out.wav";
    const fs::path conf = folder.Write("alsoft.conf", "[general]\ndrivers = wave\nchannels = stereo\n"
                                                      "sample-type = int16\nfrequency = 44100\nhrtf = false\n"
                                                      "[wave]\nfile = " +
                                                          wave.string() + "\n");
    GameRun game(folder, xvfb,
                 {"XDG_DATA_HOME=" + (folder.root() / "data").string(), "ALSOFT_CONF=" + conf.string(),
                  "ALSOFT_DRIVERS=wave"});
    ASSERT_TRUE(game.process().WaitForOutput("game: running", kStartDeadline)) << game.Output();
    const unsigned long window = game.FindWindow();
    ASSERT_NE(window, 0ul) << game.Output();
    ASSERT_TRUE(WaitForWidth(xvfb, window, 1920)) << game.Output();
    EXPECT_TRUE(TapUntil(game, xvfb, "Right", "1.0", "game: coin 1, run coins 1,")) << game.Output();
    std::this_thread::sleep_for(1s);
    ASSERT_TRUE(QuitThroughMenu(game, xvfb)) << game.Output();
    const ProcessResult end = game.Wait(30s);
    ASSERT_TRUE(end.exited) << end.output;
    EXPECT_EQ(end.exitCode, 0) << end.output;

    std::vector<int16_t> samples;
    int channels = 0, rate = 0;
    ASSERT_TRUE(ReadWave(wave, samples, channels, rate)) << end.output;
    ASSERT_EQ(rate, 44100);
    std::vector<double> mono(samples.size() / size_t(channels));
    for (size_t i = 0; i < mono.size(); ++i)
        for (int c = 0; c < channels; ++c)
            mono[i] += samples[i * size_t(channels) + size_t(c)];
    ASSERT_GT(mono.size(), size_t(rate) * 3) << "the writer wrote less than 3 seconds";

    // Music from its start (after the start-up's silence) to the end: the quarter seconds carry sound,
    // and the theme's notes (the arpeggio of its first bar at 440 Hz) stand out somewhere.
    constexpr size_t kWindow = 4096;
    auto rmsAt = [&](size_t start)
    {
        double sum = 0;
        for (size_t i = start; i < start + kWindow; ++i)
            sum += mono[i] * mono[i];
        return std::sqrt(sum / kWindow);
    };
    const size_t quarter = size_t(rate) / 4;
    size_t first = 0;
    while (first + kWindow <= mono.size() && rmsAt(first) < 200)
        first += quarter;
    size_t windows = 0, loud = 0;
    for (size_t start = first; start + kWindow + size_t(rate) / 2 <= mono.size(); start += quarter)
    {
        ++windows;
        loud += rmsAt(start) > 200 ? 1 : 0;
    }
    EXPECT_GT(windows, 8u) << "less than two seconds of music";
    // The theme loops as one stream; only its bars' short fades may leave a quarter second quieter.
    EXPECT_GE(loud * 4, windows * 3) << loud << " of " << windows << " quarter seconds carry sound";
    double best440 = 0, best1319 = 0;
    for (size_t start = first; start + kWindow <= mono.size(); start += kWindow / 4)
    {
        best440 = std::max(best440, ToneShare(mono, start, kWindow, 440.0, rate));
        best1319 = std::max(best1319, ToneShare(mono, start, kWindow, 1318.5, rate));
    }
    EXPECT_GT(best440, 0.3);
    // The coin's high square-wave note (1319 Hz) is in no other sound of the game.
    EXPECT_GT(best1319, 0.15);
}
