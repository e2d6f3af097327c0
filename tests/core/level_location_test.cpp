/*
 * Checks the four LevelLocation values against their numeric codes and level paths, then the file
 * name split used for shared levels. The first test points XDG_DATA_HOME and the working directory
 * at one temp dir, so the relative Game and Extra paths and the Downloaded and User paths under
 * the data home all land inside it, where each folder is then created.
 */
#include "core/level_location.h"

#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace
{
TEST(LevelLocation, EachLocationHasItsCodeAndItsFolderUnderItsBase)
{
    TempDir home;
    ScopedEnv data("XDG_DATA_HOME", home.path().c_str());
    ScopedWorkingDir work(home.path());
    const std::string user = home.path().string() + "/Ravelwick/";
    const struct
    {
        uint32_t code;
        LevelLocation location;
        std::string path;
    } cases[] = {
        {0, LevelLocation::Game, "content/levels2/x"},
        {1, LevelLocation::Downloaded, user + "user/levels/x"},
        {2, LevelLocation::User, user + "user/level_src/x"},
        {3, LevelLocation::Extra, "content/levels3/x"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.code);
        // The codes are the scene's location codes.
        EXPECT_EQ(static_cast<uint32_t>(c.location), c.code);
        EXPECT_EQ(LevelPath(c.location, "x"), c.path);
        // CreateLevelFolder must leave a directory at LevelFolder for each location, including the
        // relative ones inside the temp working dir.
        CreateLevelFolder(c.location);
        EXPECT_TRUE(std::filesystem::is_directory(LevelFolder(c.location)));
    }
    // DownloadedLevelPath builds the same path as LevelPath with Downloaded.
    EXPECT_EQ(DownloadedLevelPath("a-1"), user + "user/levels/a-1");
}

// The split is at the last dash, so my-level-42 keeps its inner dash in the name, either side may
// be empty, and a name without a dash is not shared; SharedLevelFileName must rebuild the original
// from each split.
TEST(LevelLocation, SharedLevelNamesSplitAtTheLastDash)
{
    const struct
    {
        std::string file;
        bool shared;
        std::string name, id;
    } cases[] = {
        {"meadow-12", true, "meadow", "12"},
        {"my-level-42", true, "my-level", "42"},
        {"-7", true, "", "7"},
        {"trailing-", true, "trailing", ""},
        {"nodash", false, "", ""},
        {"", false, "", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.file);
        const std::optional<SharedLevelName> split = SplitSharedLevelFileName(c.file);
        ASSERT_EQ(split.has_value(), c.shared);
        if (!split)
            continue;
        EXPECT_EQ(split->name, c.name);
        EXPECT_EQ(split->id, c.id);
        EXPECT_EQ(SharedLevelFileName(*split), c.file);
    }
}
} // namespace
