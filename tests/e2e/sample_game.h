#pragma once

// Header-only: every .cpp in this folder is a test program of its own.
//
// The sample game in game/ as a test starts it: its content copied, driven with keys through xdotool,
// and looked at in window captures.

#include "tests/support/captured_picture.h"
#include "tests/support/game_run.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace sample_game
{
using namespace std::chrono_literals;

// ASan builds build the fonts and sprite sets slowly; the first frames can take a while.
constexpr auto kStartDeadline = std::chrono::seconds(120);

// The game's content as a fresh clone has it: nothing that a start generates, fonts from Debian's package.
inline void Prepare(const GameFolder& folder)
{
    ASSERT_TRUE(folder.CopyFromRepo("content"));
    ASSERT_TRUE(folder.CopyFromRepo("content_src"));
    for (const char* generated : {"content/scripts", "content/sprites", "content_src/scripts/as",
                                  "content_src/sprites_debug", "content_src/fonts"})
        std::filesystem::remove_all(folder.root() / generated);
    for (const char* font : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"})
        folder.CopyTree(std::filesystem::path("/usr/share/fonts/truetype/dejavu") / font,
                        std::string("content_src/fonts/") + font);
}

inline int WidthOf(const Xvfb& xvfb, unsigned long window)
{
    ProcessResult info = xvfb.Run({"xwininfo", "-id", std::to_string(window)});
    size_t at = info.output.find("Width:");
    return at == std::string::npos ? -1 : std::atoi(info.output.c_str() + at + 6);
}

inline bool WaitForWidth(const Xvfb& xvfb, unsigned long window, int width)
{
    for (auto end = std::chrono::steady_clock::now() + 20s; std::chrono::steady_clock::now() < end;)
    {
        if (WidthOf(xvfb, window) == width)
            return true;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

// Holds a key long enough for several frames to see it down.
inline void Tap(const Xvfb& xvfb, const std::string& key, const char* seconds = "0.2")
{
    xvfb.Run({"xdotool", "keydown", key, "sleep", seconds, "keyup", key, "sleep", "0.15"});
}

// Keyboard focus can reach the window a little after it went full screen: the key is sent again until
// the game has answered it.
inline bool TapUntil(GameRun& game, const Xvfb& xvfb, const std::string& key, const char* seconds,
                     const std::string& answer)
{
    for (int attempt = 0; attempt < 5; ++attempt)
    {
        Tap(xvfb, key, seconds);
        if (game.process().WaitForOutput(answer, 4s))
            return true;
    }
    return false;
}

// Presses run right and jump and keeps them down (the player keeps hopping) until the game has jumped.
inline bool HoldRunAndJump(GameRun& game, const Xvfb& xvfb)
{
    for (int attempt = 0; attempt < 5; ++attempt)
    {
        xvfb.Run({"xdotool", "keydown", "Right", "keydown", "space"});
        if (game.process().WaitForOutput("game: jump\n", 4s))
            return true;
        xvfb.Run({"xdotool", "keyup", "Right", "keyup", "space"});
    }
    return false;
}

inline void ReleaseRunAndJump(const Xvfb& xvfb)
{
    xvfb.Run({"xdotool", "keyup", "Right", "keyup", "space", "sleep", "0.2"});
}

inline size_t Occurrences(const std::string& text, const std::string& needle)
{
    size_t n = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
        ++n;
    return n;
}

// The rest of the last output line that starts with `prefix`; empty when there is none.
inline std::string LastLineAfter(const std::string& output, const std::string& prefix)
{
    const size_t at = output.rfind(prefix);
    if (at == std::string::npos)
        return {};
    const size_t from = at + prefix.size();
    return output.substr(from, output.find('\n', from) - from);
}

inline bool Gold(CapturedRgb c)
{
    return c.r > 200 && c.g > 140 && c.b < 120;
}

// The player's cloak: blue over the dusk sky, the hills and the ground.
inline bool Cloak(CapturedRgb c)
{
    return c.b > 140 && c.b > c.g + 50 && c.r < 110;
}

inline bool Grass(CapturedRgb c)
{
    return c.g > 150 && c.g > c.r + 60 && c.g > c.b + 60;
}

inline bool Earth(CapturedRgb c)
{
    return c.r > 100 && c.r < 150 && c.g > 60 && c.g < 100 && c.b < 70;
}

inline uint32_t Count(const CapturedPicture& picture, uint32_t left, uint32_t top, uint32_t right,
                      uint32_t bottom, bool (*test)(CapturedRgb))
{
    uint32_t n = 0;
    for (uint32_t y = top; y < bottom && y < picture.height; ++y)
        for (uint32_t x = left; x < right && x < picture.width; ++x)
            n += test(picture.RgbAt(x, y)) ? 1 : 0;
    return n;
}

// Rows of the highest and lowest pixel that passes the test inside the box; -1, -1 when none does.
inline std::pair<int, int> RowsOf(const CapturedPicture& picture, uint32_t left, uint32_t top, uint32_t right,
                                  uint32_t bottom, bool (*test)(CapturedRgb))
{
    int first = -1, last = -1;
    for (uint32_t y = top; y < bottom && y < picture.height; ++y)
        for (uint32_t x = left; x < right && x < picture.width; ++x)
            if (test(picture.RgbAt(x, y)))
            {
                if (first < 0)
                    first = int(y);
                last = int(y);
                break;
            }
    return {first, last};
}
} // namespace sample_game
