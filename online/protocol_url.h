#pragma once

#include <cstdint>
#include <string>

// What a "ravelwick://" URL asks for.
struct ProtocolRequest
{
    static constexpr int32_t kNone = 0;
    static constexpr int32_t kInstall = 1;     // download a level
    static constexpr int32_t kInstallPlay = 2; // download a level and play it
    static constexpr int32_t kReplay = 4;      // download a replay

    int32_t kind = kNone;
    std::string id;   // the level id, or the replay id
    std::string name; // the level name; empty for a replay
};

// Parses a protocol URL as the command line carries it, in double quotes: the first and the last
// character are dropped unseen. Anything that is not "ravelwick://install/<id>/<name>",
// ".../installPlay/<id>/<name>" or ".../replay/<id>" gives kind kNone.
ProtocolRequest ParseProtocolUrl(const std::string& url);
