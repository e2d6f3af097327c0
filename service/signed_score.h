#pragma once

#include <optional>
#include <string>

// The level name inside a replay file as the engine writes it (magic "VX_RPL", code "1", version 1,
// sizes, character, name, a compressed body); nullopt when the header is not such a replay's.
std::optional<std::string> ReplayLevelName(const std::string& replayFile);
