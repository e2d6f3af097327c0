/*
 * Maps a replay's level name to the place where that level is found. The hidden level counts as a
 * game level without any check. Other names must pass IsSafeFileName and are looked up as files,
 * in the game folder first and then in the extra folder. Failing both, a name that
 * SplitSharedLevelFileName can split counts as a shared level's.
 */
#include "online/replay_level_location.h"

#include "core/path_safety.h"

#include <filesystem>
#include <system_error>

namespace
{
bool IsFile(const std::string& path)
{
    // The error_code overload turns a filesystem error into false instead of an exception.
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}
} // namespace

int32_t ReplayLevelLocation::Type() const
{
    // No location gives kUnknown, and so does the user folder, which LocateReplayLevel never sets.
    if (!location)
        return kUnknown;
    switch (*location)
    {
    case LevelLocation::Game:
        return kGame;
    case LevelLocation::Downloaded:
        return kShared;
    case LevelLocation::Extra:
        return kExtra;
    case LevelLocation::User:
        break;
    }
    return kUnknown;
}

ReplayLevelLocation LocateReplayLevel(const std::string& levelName)
{
    ReplayLevelLocation located;
    if (levelName == kHiddenLevelName)
    {
        located.location = LevelLocation::Game;
        return located;
    }
    // The name comes from someone else's replay.
    if (!IsSafeFileName(levelName))
        return located;
    if (IsFile(LevelPath(LevelLocation::Game, levelName)))
        located.location = LevelLocation::Game;
    else if (IsFile(LevelPath(LevelLocation::Extra, levelName)))
        located.location = LevelLocation::Extra;
    else if (std::optional<SharedLevelName> shared = SplitSharedLevelFileName(levelName))
    {
        located.location = LevelLocation::Downloaded;
        located.shared = std::move(*shared);
    }
    return located;
}
