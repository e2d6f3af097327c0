#pragma once

#include <cstdint>
#include <string>

// Where the level of a loaded replay lives, by the level name the replay carries.
struct ReplayLevelLocation
{
    static constexpr int32_t kUnknown = -1; // no shipped level, and no "<name>-<id>" of a shared one
    static constexpr int32_t kGame = 0;     // a game level (or the hidden one), always there
    static constexpr int32_t kShared = 1;   // a shared level: `name` and `id` say which
    static constexpr int32_t kExtra = 2;    // an extra level

    int32_t type = kUnknown;
    std::string name;
    std::string id;
};

// The hidden level, which the level reader finds by itself.
inline constexpr const char* kHiddenLevelName = "qcgk jpmi qecl whjz";

// Looks in "content/levels2/" and "content/levels3/" under the working folder; a name that could leave
// those folders (see IsSafeFileName) is unknown. A shared level's name and id are split at the last "-".
ReplayLevelLocation LocateReplayLevel(const std::string& levelName);
