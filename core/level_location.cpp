/*
 * Maps a LevelLocation to its folder and file paths, and joins or splits the "<name>-<id>" file
 * names of shared levels. Downloaded and user levels sit under GetUserFolderPath; the others use
 * paths relative to the working folder.
 */
#include "core/level_location.h"

#include "core/user_folder.h"

#include <filesystem>
#include <system_error>

namespace
{
bool InUserFolder(LevelLocation location)
{
    return location == LevelLocation::Downloaded || location == LevelLocation::User;
}

// Game, and any value outside the enum, fall through to the path after the switch.
const char* LevelFolderName(LevelLocation location)
{
    switch (location)
    {
    case LevelLocation::Downloaded:
        return "user/levels/";
    case LevelLocation::User:
        return "user/level_src/";
    case LevelLocation::Extra:
        return "content/levels3/";
    case LevelLocation::Game:
        break;
    }
    return "content/levels2/";
}
} // namespace

std::string LevelFolder(LevelLocation location)
{
    return (InUserFolder(location) ? GetUserFolderPath() : std::string()) + LevelFolderName(location);
}

std::string LevelPath(LevelLocation location, const std::string& fileName)
{
    return LevelFolder(location) + fileName;
}

void CreateLevelFolder(LevelLocation location)
{
    // Errors land in this code instead of throwing, and the code is not read.
    std::error_code ignored;
    std::filesystem::create_directories(LevelFolder(location), ignored);
}

std::string DownloadedLevelPath(const std::string& fileName)
{
    CreateLevelFolder(LevelLocation::Downloaded);
    return LevelPath(LevelLocation::Downloaded, fileName);
}

std::string SharedLevelFileName(const SharedLevelName& level)
{
    return level.name + "-" + level.id;
}

std::optional<SharedLevelName> SplitSharedLevelFileName(const std::string& fileName)
{
    // Example: "my-level-7f" splits into name "my-level" and id "7f". A trailing dash gives an
    // empty id.
    const size_t dash = fileName.rfind('-');
    if (dash == std::string::npos)
    {
        return std::nullopt;
    }
    return SharedLevelName{fileName.substr(0, dash), fileName.substr(dash + 1)};
}
