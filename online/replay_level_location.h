#pragma once

#include "core/level_location.h"

#include <cstdint>
#include <optional>

// Where the level of a loaded replay lives, by the level name the replay carries.
struct ReplayLevelLocation
{
    // The level-request type scripts read for it.
    static constexpr int32_t kUnknown = -1; // no shipped level, and no "<name>-<id>" of a shared one
    static constexpr int32_t kGame = 0;     // a game level (or the hidden one), always there
    static constexpr int32_t kShared = 1;   // a shared level: `shared` says which
    static constexpr int32_t kExtra = 2;    // an extra level

    std::optional<LevelLocation> location;
    SharedLevelName shared;

    int32_t Type() const;
};

// Looks in the game's and the extra levels under the working folder; a name that could leave those
// folders (see IsSafeFileName) is unknown. Any other name with a "-" is a shared level's.
ReplayLevelLocation LocateReplayLevel(const std::string& levelName);
