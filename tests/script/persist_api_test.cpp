/*
 * Tests the script functions that save and load persistent files and delete or summarise levels,
 * each under a temporary user folder. kGameSource declares the persist globals that the save and
 * load functions act on, plus helpers to fill and display them. Tests run those helpers through a
 * ScriptHost from PersistTestFolder, then check the files on disk or the strings the scripts
 * return. Level deletion and summary lookup receive names from scripts and must keep them inside
 * their folders.
 */
#include "script/persist_api.h"

#include "core/user_folder.h"
#include "tests/script/persist_test_host.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{
// fill sets every persist field and show prints them joined by "|". In show, the "0" at the end
// stands for an empty fog list, and a colour prints as its decimal uint value.
constexpr const char* kGameSource = R"(
class Config { persist string name; persist float volume; persist array<int> keys; }
class Stats { persist uint deaths; persist bool finished; }
class Fog { persist array<uint> colours; }
Config config_persist;
Stats stats_persist;
Fog fog_presets;

void fill()
{
    config_persist.name = "player one";
    config_persist.volume = 0.75f;
    config_persist.keys.resize(3);
    config_persist.keys[0] = 37; config_persist.keys[1] = 38; config_persist.keys[2] = 39;
    stats_persist.deaths = 12;
    stats_persist.finished = true;
    fog_presets.colours.resize(2);
    fog_presets.colours[0] = 0xFF112233; fog_presets.colours[1] = 0x80000000;
}
void save_all() { save_config_persist(); save_stats_persist(3); save_fog_presets(); }
void load_all() { load_config_persist(); load_stats_persist_engine(3); load_fog_presets(); }
string show()
{
    string keys;
    for (uint i = 0; i < config_persist.keys.length(); i++) keys += " " + config_persist.keys[i];
    return config_persist.name + "|" + config_persist.volume + "|" + keys + "|" + stats_persist.deaths + "|" +
           stats_persist.finished + "|" + fog_presets.colours.length() + "|" +
           (fog_presets.colours.length() > 0 ? fog_presets.colours[0] : 0);
}
)";

class PersistApi : public testing::Test
{
protected:
    PersistTestFolder folder_;
};

// The scope ends the first host before the second starts, so the values the second host shows can
// only come from the files on disk.
TEST_F(PersistApi, ScriptsSaveTheirFilesAndAnotherRunReadsThemBack)
{
    {
        auto host = folder_.Host(kGameSource);
        host->RunFunction("void fill()");
        host->RunFunction("void save_all()");
        EXPECT_FALSE(host->Failed());
    }
    const std::string user = GetUserFolderPath();
    // Each file starts with its own six-character header, and the stats file is named by the slot
    // passed to save_stats_persist.
    EXPECT_EQ(TempDir::Read(user + "user/config").substr(0, 6), "VX_CFG");
    EXPECT_EQ(TempDir::Read(user + "user/stats3").substr(0, 6), "VX_STA");
    EXPECT_EQ(TempDir::Read(user + "user/fog_presets").substr(0, 6), "VX_FOG");
    // Saved through a temporary file that is gone afterwards.
    EXPECT_FALSE(std::filesystem::exists(user + "user/config.tmp"));

    auto host = folder_.Host(kGameSource);
    // A new host starts from default values: empty strings and arrays, zeros and false.
    EXPECT_EQ(PersistTestFolder::CallString(*host, "show"), "|0||0|false|0|0");
    host->RunFunction("void load_all()");
    // The final number is the first fog colour, 0xFF112233, in decimal.
    EXPECT_EQ(PersistTestFolder::CallString(*host, "show"), "player one|0.75| 37 38 39|12|true|2|4279312947");
}

TEST_F(PersistApi, SavingReplacesTheOldFileWhole)
{
    auto host = folder_.Host(kGameSource);
    const std::string path = GetUserFolderPath() + "user/config";
    // Writes 500 bytes to the config file through the test folder's own path. The saved file must
    // be far smaller, so no old bytes may remain past the new content.
    folder_.dir().Write("data/Ravelwick/user/config", std::string(500, 'x'));
    host->RunFunction("void save_all()");
    const std::string saved = TempDir::Read(path);
    EXPECT_EQ(saved.substr(0, 6), "VX_CFG");
    EXPECT_LT(saved.size(), 100u);
}

TEST_F(PersistApi, AFileThatCannotBeWrittenIsReported)
{
    auto host = folder_.Host(std::string(kGameSource) + "void save_one() { save_stats_persist(1); }\n");
    // The stats file's place is taken by a folder, which no file can replace.
    const std::string user = GetUserFolderPath();
    // A directory with contents stands where the stats file should go, so the save has to fail. It
    // must log the error and leave the directory and no temporary file behind.
    std::filesystem::create_directories(user + "user/stats1/inside");
    const std::string log = CaptureLog([&] { host->RunFunction("void save_one()"); });
    EXPECT_EQ(log, "Error opening stats file to write!\n");
    EXPECT_TRUE(std::filesystem::is_directory(user + "user/stats1/inside"));
    EXPECT_FALSE(std::filesystem::exists(user + "user/stats1.tmp"));
}

TEST_F(PersistApi, LevelDeletionTakesOnlyPlainNamesInItsFolder)
{
    auto host = folder_.Host(std::string(kGameSource) + R"(
bool delete_user(const string &in name) { return delete_level_user(name); }
bool delete_download(const string &in name) { return delete_level_download(name); }
)");
    const std::string user = GetUserFolderPath();
    folder_.dir().Write("data/Ravelwick/user/level_src/mine", "level");
    folder_.dir().Write("data/Ravelwick/user/levels/theirs-12", "level");
    folder_.dir().Write("data/Ravelwick/user/keep", "outside");
    folder_.dir().Write("data/Ravelwick/user/level_src/wow...level", "level");
    // Only regular files go: a folder, even an empty one, and a link stay.
    std::filesystem::create_directories(user + "user/level_src/folder");
    std::filesystem::create_directories(user + "user/levels/empty");
    std::filesystem::create_symlink(user + "user/keep", user + "user/level_src/link");

    // Runs a script wrapper with one string argument and reads its bool result as the low byte of
    // the return value.
    auto call = [&](const char* function, const std::string& name)
    {
        using namespace AngelScript;
        asIScriptFunction* f = host->GetModule()->GetFunctionByName(function);
        asIScriptContext* context = host->GetEngine()->CreateContext();
        std::string argument = name;
        EXPECT_GE(context->Prepare(f), 0);
        context->SetArgObject(0, &argument);
        EXPECT_EQ(context->Execute(), asEXECUTION_FINISHED);
        const bool result = context->GetReturnByte() != 0;
        context->Release();
        return result;
    };
    struct Case
    {
        const char* function;
        const char* name;
        bool removed;
    };
    // Only a plain name of an existing regular file in the matching folder is deleted. Relative
    // paths, the empty name, "..", a second delete of the same name, a name in the other folder,
    // directories and symlinks all return false. Dots inside a name are allowed.
    const Case cases[] = {
        {"delete_user", "missing", false},    {"delete_user", "../keep", false},
        {"delete_user", "", false},           {"delete_user", "..", false},
        {"delete_user", "mine", true},        {"delete_user", "mine", false},
        {"delete_download", "mine", false},   {"delete_download", "theirs-12", true},
        {"delete_user", "wow...level", true}, {"delete_user", "folder", false},
        {"delete_download", "empty", false},  {"delete_user", "link", false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(call(c.function, c.name), c.removed) << c.function << " " << c.name;
    }
    // The files that the rejected names point to must still exist afterwards.
    EXPECT_TRUE(std::filesystem::exists(user + "user/keep"));
    EXPECT_TRUE(std::filesystem::is_directory(user + "user/level_src/folder"));
    EXPECT_TRUE(std::filesystem::is_directory(user + "user/levels/empty"));
    EXPECT_TRUE(std::filesystem::is_symlink(user + "user/level_src/link"));
    EXPECT_FALSE(std::filesystem::exists(user + "user/level_src/wow...level"));
}

TEST_F(PersistApi, LevelSummariesGoThroughTheInstalledReaderWithTheirFolders)
{
    std::vector<std::string> asked;
    bool answer = true;
    // The installed reader records each path it receives and returns answer, so the test sees both
    // what was asked for and how the reply passes through.
    SetLevelSummaryReader(
        [&](const std::string& path)
        {
            asked.push_back(path);
            return answer;
        });
    auto host = folder_.Host(std::string(kGameSource) + R"(
string summaries()
{
    return "" + load_level_stats("wow...a") + load_level_stats_dlc("b") + load_level_stats_user("c") +
           load_level_stats_download("d") + load_level_stats("../e") + load_level_stats_user("f/g");
}
)");
    // load_level_stats reads from content/levels2, the dlc variant from content/levels3, and the
    // user and download variants from the user folder. Names with a path part ("../e", "f/g") are
    // refused before the reader is called, so they give false and never appear in asked.
    EXPECT_EQ(PersistTestFolder::CallString(*host, "summaries"), "truetruetruetruefalsefalse");
    const std::string user = GetUserFolderPath();
    EXPECT_EQ(asked, (std::vector<std::string>{"content/levels2/wow...a", "content/levels3/b",
                                               user + "user/level_src/c", user + "user/levels/d"}));
    answer = false;
    EXPECT_EQ(PersistTestFolder::CallString(*host, "summaries"), "falsefalsefalsefalsefalsefalse");

    // With no reader installed, every lookup returns false.
    SetLevelSummaryReader(nullptr);
    EXPECT_EQ(PersistTestFolder::CallString(*host, "summaries"), "falsefalsefalsefalsefalsefalse");
}
} // namespace
