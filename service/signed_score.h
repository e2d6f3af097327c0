#pragma once

#include <optional>
#include <string>

// The six values that a signed score submission carries in the clear and inside its signature.
struct SignedScoreFields
{
    std::string user;
    std::string character;
    std::string level;
    std::string score1;
    std::string score2;
    std::string time;
};

// Whether the signature "v0" unscrambles, with the level identity, the login key and the score salt in
// turn, to the six values, each behind a random field of 8 lower-case hex digits, one per line.
bool SignatureMatches(const std::string& signature, const SignedScoreFields& fields,
                      const std::string& loginKey, const std::string& levelIdentity);

// The level name inside a replay file as the engine writes it (magic "VX_RPL", code "1", version 1,
// sizes, character, name, a compressed body); nullopt when the header is not such a replay's.
std::optional<std::string> ReplayLevelName(const std::string& replayFile);
