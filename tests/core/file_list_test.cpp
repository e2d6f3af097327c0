/*
 * Tests directory listing and the per-user data folder: ListFiles runs against folders built in a
 * temporary directory, and GetUserFolderPath and CreateDirectoryInUserFolder run under environment
 * variables that ScopedEnv sets for each case.
 */
#include "core/file_list.h"
#include "core/user_folder.h"

#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace
{
TEST(ListFiles, ListsTheFilesOfAFolderSortedByName)
{
    TempDir dir;
    dir.Write("levels/zeta", "z");
    dir.Write("levels/alpha", "a");
    dir.Write("levels/Mid.dat", "m");
    dir.Write("levels/sub/inner", "not listed");
    // The list starts non-empty to show that ListFiles replaces its contents; the subfolder is
    // left out and names sort by byte value, so uppercase Mid.dat comes before alpha.
    std::vector<std::string> list = {"stale"};
    EXPECT_EQ(ListFiles((dir.path() / "levels").string() + "/", list), 3);
    EXPECT_EQ(list, (std::vector<std::string>{"Mid.dat", "alpha", "zeta"}));
}

TEST(ListFiles, AMissingFolderEmptiesTheListAndLogsThePattern)
{
    TempDir dir;
    const std::string folder = (dir.path() / "nowhere").string() + "/";
    std::vector<std::string> list = {"previous", "names"};
    // On a missing folder ListFiles returns 0, clears the list and prints the folder followed by a
    // trailing * to stderr.
    testing::internal::CaptureStderr();
    EXPECT_EQ(ListFiles(folder, list), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "ERROR RETRIEVING FILE LIST AT " + folder + "*\n");
    EXPECT_TRUE(list.empty());
}

TEST(ListFiles, AnEmptyFolderListsNothing)
{
    TempDir dir;
    std::filesystem::create_directories(dir.path() / "empty");
    std::vector<std::string> list = {"previous"};
    EXPECT_EQ(ListFiles((dir.path() / "empty").string() + "/", list), 0);
    EXPECT_TRUE(list.empty());
}

TEST(UserFolder, ComesFromTheDataHomeAndEndsInTheGameFolder)
{
    struct Case
    {
        const char* dataHome;
        const char* home;
        const char* expected;
    };
    // XDG_DATA_HOME is used only when it is set, non-empty and absolute; otherwise the path falls
    // back to HOME plus .local/share. A trailing slash is not doubled and backslashes become
    // forward slashes.
    const Case cases[] = {
        {"/data/home", "/home/u", "/data/home/Ravelwick/"},
        {"/data/home/", "/home/u", "/data/home/Ravelwick/"},
        {"/odd\\name", "/home/u", "/odd/name/Ravelwick/"},
        {nullptr, "/home/u", "/home/u/.local/share/Ravelwick/"},
        {"", "/home/u", "/home/u/.local/share/Ravelwick/"},
        {"relative/path", "/home/u", "/home/u/.local/share/Ravelwick/"},
    };
    for (const Case& c : cases)
    {
        ScopedEnv data("XDG_DATA_HOME", c.dataHome);
        ScopedEnv home("HOME", c.home);
        EXPECT_EQ(GetUserFolderPath(), c.expected) << (c.dataHome ? c.dataHome : "(unset)");
    }
}

TEST(UserFolder, CreatesFoldersWithTheirParentsAndIgnoresExistingOnes)
{
    TempDir dir;
    ScopedEnv data("XDG_DATA_HOME", dir.path().c_str());
    // Repeated and empty folder names must not fail, and a missing parent such as user is created
    // along with the folder.
    CreateDirectoryInUserFolder("user/levels");
    CreateDirectoryInUserFolder("user/levels");
    CreateDirectoryInUserFolder("");
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "Ravelwick" / "user" / "levels"));
    // A file in the way is a failure, which is ignored.
    dir.Write("Ravelwick/blocked", "");
    CreateDirectoryInUserFolder("blocked/inner");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "Ravelwick" / "blocked" / "inner"));
}
} // namespace
