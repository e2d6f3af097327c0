#include "tests/support/game_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace std::chrono_literals;

namespace
{
// Each run loads what the previous run saved, reports it, changes it and saves it again.
constexpr const char* kPersistScript = R"(class Config
{
    persist string name;
    persist float volume;
}
class Stats
{
    persist uint runs;
    persist array<int> best;
}
class Fog
{
    persist array<uint> colours;
}
Config config_persist;
Stats stats_persist;
Fog fog_presets;

void initialise()
{
    load_config_persist();
    load_stats_persist_engine(2);
    load_fog_presets();
    string best;
    for (uint i = 0; i < stats_persist.best.length(); i++)
        best += " " + stats_persist.best[i];
    print("persist: runs " + stats_persist.runs + " name '" + config_persist.name + "' volume " +
          config_persist.volume + " best" + best + " fog " + fog_presets.colours.length() + "\n");
    uint levels = get_level_list_user();
    print("persist: levels " + levels + " first '" + get_file_at_index(0) + "'\n");

    stats_persist.runs++;
    stats_persist.best.insertLast(int(stats_persist.runs) * 10);
    config_persist.name = "ravel";
    config_persist.volume = 0.5f;
    fog_presets.colours.insertLast(0x11223344);
    save_config_persist();
    save_stats_persist(2);
    save_fog_presets();
}
int frame = 0;
void main()
{
    frame++;
    if (frame == 4)
        exit_game();
}
void draw()
{
}
)";
} // namespace

TEST(PersistedState, ASecondRunReadsWhatTheFirstSaved)
{
    Xvfb xvfb("1280x800x24");
    ASSERT_TRUE(xvfb.ready()) << xvfb.error();
    GameFolder folder;
    folder.CopyFromRepo("content/shaders");
    folder.Write("content_src/scripts/source/main.cpp", kPersistScript);
    const std::string dataHome = (folder.root() / "data").string();
    const std::string user = dataHome + "/Ravelwick/user/";

    {
        GameRun first(folder, xvfb, {"XDG_DATA_HOME=" + dataHome});
        const ProcessResult result = first.Wait(60s);
        ASSERT_TRUE(result.exited) << result.output;
        EXPECT_EQ(result.exitCode, 0) << result.output;
        EXPECT_NE(result.output.find("persist: runs 0 name '' volume 0 best fog 0\n"), std::string::npos)
            << result.output;
        EXPECT_NE(result.output.find("Failed to open stats: " + user + "stats2\n"), std::string::npos)
            << result.output;
        EXPECT_NE(result.output.find("persist: levels 0 first ''\n"), std::string::npos) << result.output;
    }
    for (const char* name : {"config", "stats2", "fog_presets"})
    {
        EXPECT_TRUE(std::filesystem::is_regular_file(user + name)) << name;
    }
    folder.Write("data/Ravelwick/user/level_src/my_level", "");

    GameRun second(folder, xvfb, {"XDG_DATA_HOME=" + dataHome});
    const ProcessResult result = second.Wait(60s);
    ASSERT_TRUE(result.exited) << result.output;
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_NE(result.output.find("persist: runs 1 name 'ravel' volume 0.5 best 10 fog 1\n"),
              std::string::npos)
        << result.output;
    EXPECT_NE(result.output.find("persist: levels 1 first 'my_level'\n"), std::string::npos) << result.output;
    EXPECT_EQ(result.output.find("Failed to open stats"), std::string::npos) << result.output;
}
