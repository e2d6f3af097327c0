#include "tests/support/game_run.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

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

// The game with the script above in a folder of its own, saving into that folder's user tree.
class PersistedState : public testing::Test
{
protected:
    PersistedState()
    {
        folder_.CopyFromRepo("content/shaders");
        folder_.Write("content_src/scripts/source/main.cpp", kPersistScript);
    }
    void SetUp() override { ASSERT_TRUE(xvfb_.ready()) << xvfb_.error(); }

    // One start of the game, which ends itself after a few frames.
    ProcessResult Start(const std::vector<std::string>& env = {},
                        const std::vector<std::string>& launcher = {})
    {
        std::vector<std::string> environment{"XDG_DATA_HOME=" + dataHome_};
        environment.insert(environment.end(), env.begin(), env.end());
        GameRun run(folder_, xvfb_, environment, {}, launcher);
        return run.Wait(120s);
    }

    // A start after the first: it ended well and read what the first one saved.
    static void ExpectFirstRunsSavesRead(const ProcessResult& result)
    {
        ASSERT_TRUE(result.exited) << result.output;
        EXPECT_EQ(result.exitCode, 0) << result.output;
        EXPECT_NE(result.output.find("persist: runs 1 name 'ravel' volume 0.5 best 10 fog 1\n"),
                  std::string::npos)
            << result.output;
    }

    Xvfb xvfb_{"1280x800x24"};
    GameFolder folder_;
    const std::string dataHome_ = (folder_.root() / "data").string();
    const std::string user_ = dataHome_ + "/Ravelwick/user/";
};
} // namespace

TEST_F(PersistedState, ASecondRunReadsWhatTheFirstSaved)
{
    {
        const ProcessResult result = Start();
        ASSERT_TRUE(result.exited) << result.output;
        EXPECT_EQ(result.exitCode, 0) << result.output;
        EXPECT_NE(result.output.find("persist: runs 0 name '' volume 0 best fog 0\n"), std::string::npos)
            << result.output;
        EXPECT_NE(result.output.find("Failed to open stats: " + user_ + "stats2\n"), std::string::npos)
            << result.output;
        EXPECT_NE(result.output.find("persist: levels 0 first ''\n"), std::string::npos) << result.output;
    }
    for (const char* name : {"config", "stats2", "fog_presets"})
    {
        EXPECT_TRUE(std::filesystem::is_regular_file(user_ + name)) << name;
    }
    folder_.Write("data/Ravelwick/user/level_src/my_level", "");

    const ProcessResult result = Start();
    ExpectFirstRunsSavesRead(result);
    EXPECT_NE(result.output.find("persist: levels 1 first 'my_level'\n"), std::string::npos) << result.output;
    EXPECT_EQ(result.output.find("Failed to open stats"), std::string::npos) << result.output;
}

// A shipped game has no script sources but may still hold the translation an earlier start left behind.
// That translation knows no persisted members: the game must run from the cache, read the saves and keep
// them, rather than build the leftover and write empty files over the player's settings.
TEST_F(PersistedState, WithoutSourcesAStaleTranslationLeavesTheSavesAndTheCacheAlone)
{
    const std::filesystem::path user = user_;
    const std::filesystem::path cache = folder_.root() / "content/scripts/main2";
    {
        const ProcessResult result = Start();
        ASSERT_TRUE(result.exited && result.exitCode == 0) << result.output;
    }
    std::filesystem::remove_all(folder_.root() / "content_src/scripts/source");
    ASSERT_TRUE(std::filesystem::is_regular_file(folder_.root() / "content_src/scripts/as/main.cpp"));
    const std::string cacheBefore = TempDir::Read(cache);
    const auto configBefore = std::filesystem::file_size(user / "config");

    const ProcessResult result = Start();
    ExpectFirstRunsSavesRead(result);
    // The second start saved again: the same settings, one more run and best score in the stats.
    EXPECT_EQ(std::filesystem::file_size(user / "config"), configBefore);
    EXPECT_GT(std::filesystem::file_size(user / "stats2"), 13u);
    EXPECT_GT(std::filesystem::file_size(user / "fog_presets"), 13u);
    EXPECT_EQ(TempDir::Read(cache), cacheBefore);
}

namespace
{
// "fsync(7</abs/path>) = 0" gives the path; "" for any other line.
std::string FlushedPath(const std::string& line)
{
    const size_t open = line.find("fsync(");
    const size_t start = line.find('<', open);
    const size_t end = line.find(">)", start);
    if (open == std::string::npos || start == std::string::npos || end == std::string::npos ||
        !line.ends_with("= 0"))
        return "";
    return line.substr(start + 1, end - start - 1);
}

// The quoted names of a successful rename, renameat or renameat2; empty for any other line.
std::vector<std::string> RenamedNames(const std::string& line)
{
    std::vector<std::string> names;
    if (line.find("rename") == std::string::npos || !line.ends_with("= 0"))
        return names;
    for (size_t at = line.find('"'); at != std::string::npos && names.size() < 2; at = line.find('"', at + 1))
    {
        const size_t close = line.find('"', at + 1);
        if (close == std::string::npos)
            break;
        names.push_back(line.substr(at + 1, close - at - 1));
        at = close;
    }
    return names.size() == 2 ? names : std::vector<std::string>{};
}

bool EndsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}
} // namespace

// Every save goes through a temporary file: its bytes must be on the disk before it takes the real name,
// and the folder flushed after, or a power cut can leave an empty file where the player's settings were.
TEST_F(PersistedState, EverySaveIsFlushedBeforeItsRenameAndItsFolderAfter)
{
    // Containers may forbid tracing; then there is nothing to observe.
    if (std::system("strace -qq -o /dev/null true >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "strace cannot trace processes here";
    const std::string trace = (folder_.root() / "syscalls").string();
    // LeakSanitizer cannot run under a tracer.
    const ProcessResult result =
        Start({"ASAN_OPTIONS=detect_leaks=0:intercept_tls_get_addr=0"},
              {"strace", "-f", "-y", "-qq", "-o", trace, "-e", "trace=fsync,rename,renameat,renameat2"});
    ASSERT_TRUE(result.exited) << result.output;
    ASSERT_EQ(result.exitCode, 0) << result.output;

    std::vector<std::string> lines;
    std::istringstream in(TempDir::Read(trace));
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    std::vector<std::string> saved;
    for (size_t i = 0; i < lines.size(); ++i)
    {
        const std::vector<std::string> names = RenamedNames(lines[i]);
        if (names.empty())
            continue;
        const std::string& from = names[0];
        const std::string& to = names[1];
        saved.push_back(std::filesystem::path(to).filename().string());
        bool fileFlushed = false;
        for (size_t j = 0; j < i && !fileFlushed; ++j)
            fileFlushed =
                EndsWith(FlushedPath(lines[j]), "/" + std::filesystem::path(from).filename().string());
        EXPECT_TRUE(fileFlushed) << lines[i];
        const std::string folder = std::filesystem::path(to).parent_path().filename().string();
        bool folderFlushed = false;
        for (size_t j = i + 1; j < lines.size() && !folderFlushed; ++j)
            folderFlushed = EndsWith(FlushedPath(lines[j]), "/" + folder);
        EXPECT_TRUE(folderFlushed) << lines[i];
    }
    for (const char* name : {"config", "stats2", "fog_presets", "main2"})
        EXPECT_NE(std::find(saved.begin(), saved.end(), name), saved.end()) << name << "\n"
                                                                            << TempDir::Read(trace);
}
