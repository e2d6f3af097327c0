#pragma once

#include <cstdint>
#include <optional>
#include <string>

// Where a level file lives. The values are the scene's location codes, which its load functions set.
enum class LevelLocation : uint32_t
{
    Game = 0,       // "content/levels2/" under the working folder
    Downloaded = 1, // "user/levels/" under the user folder: shared levels, saved as "<name>-<id>"
    User = 2,       // "user/level_src/" under the user folder: the user's own levels
    Extra = 3,      // "content/levels3/" under the working folder
};

// The level the level reader finds by itself, whatever the location.
inline constexpr const char* kHiddenLevelName = "qcgk jpmi qecl whjz";

// The folder, ending in "/": under the user folder for downloaded and the user's own levels, else
// under the working folder.
std::string LevelFolder(LevelLocation location);
std::string LevelPath(LevelLocation location, const std::string& fileName);
// Creates the folder and any missing parents; an existing folder or a failure is ignored.
void CreateLevelFolder(LevelLocation location);
// Where a shared level is kept once downloaded (or uploaded); the folder is made when missing.
std::string DownloadedLevelPath(const std::string& fileName);

// A shared level's name and id, which its file name joins with a "-".
struct SharedLevelName
{
    std::string name;
    std::string id;
};
std::string SharedLevelFileName(const SharedLevelName& level);
// Splits at the last "-" (names may hold dashes, ids do not); nothing without a dash.
std::optional<SharedLevelName> SplitSharedLevelFileName(const std::string& fileName);
