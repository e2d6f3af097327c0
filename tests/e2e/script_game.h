#pragma once

#include "tests/support/game_run.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

// A game whose only source is one test script, run to its end on its own X server with its own user
// folder; the script ends itself with exit_game().
class ScriptGame
{
public:
    explicit ScriptGame(const std::string& script)
    {
        folder_.CopyFromRepo("content/shaders");
        folder_.Write("content_src/scripts/source/main.cpp", script);
    }

    const GameFolder& folder() const { return folder_; }

    // The run's output; a run that did not end by itself, or ended with another status than 0, fails.
    std::string Run()
    {
        Xvfb xvfb("1280x800x24");
        if (!xvfb.ready())
        {
            ADD_FAILURE() << xvfb.error();
            return {};
        }
        GameRun run(folder_, xvfb, {"XDG_DATA_HOME=" + (folder_.root() / "data").string()});
        const ProcessResult result = run.Wait(std::chrono::seconds(60));
        EXPECT_TRUE(result.exited) << result.output;
        EXPECT_EQ(result.exitCode, 0) << result.output;
        EXPECT_EQ(result.output.find("ERROR"), std::string::npos) << result.output;
        return result.output;
    }

private:
    GameFolder folder_;
};

// Each of `lines` stands somewhere in `output`.
inline void ExpectLines(const std::string& output, const std::vector<std::string>& lines)
{
    for (const std::string& line : lines)
        EXPECT_NE(output.find(line), std::string::npos) << line << output;
}
