#include "online/replay_level_location.h"

#include "core/path_safety.h"

#include <filesystem>
#include <system_error>

namespace
{
bool IsFile(const std::string& path)
{
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}
} // namespace

ReplayLevelLocation LocateReplayLevel(const std::string& levelName)
{
    ReplayLevelLocation location;
    if (levelName == kHiddenLevelName)
    {
        location.type = ReplayLevelLocation::kGame;
        return location;
    }
    // The name comes from someone else's replay.
    if (!IsSafeFileName(levelName))
        return location;
    if (IsFile("content/levels2/" + levelName))
        location.type = ReplayLevelLocation::kGame;
    else if (IsFile("content/levels3/" + levelName))
        location.type = ReplayLevelLocation::kExtra;
    else if (const size_t dash = levelName.rfind('-'); dash != std::string::npos)
    {
        location.type = ReplayLevelLocation::kShared;
        location.name = levelName.substr(0, dash);
        location.id = levelName.substr(dash + 1);
    }
    return location;
}
