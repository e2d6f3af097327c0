#pragma once

#include <array>
#include <cstdint>
#include <string>

// The six values that a signed score submission carries in the clear and inside its signature, in the
// order the signature holds them.
struct SignedScoreFields
{
    std::string user;
    std::string character;
    std::string level;
    std::string score1;
    std::string score2;
    std::string time;
};

// One random word in front of each value, so that equal runs never sign alike.
using SignatureNoise = std::array<uint32_t, 6>;

// Six words from the engine's generator, each the product of two draws.
SignatureNoise DrawSignatureNoise();

// The signature "v0": each value behind its random word (8 lower-case hex digits), one per line, scrambled
// with the score salt, the login key and the level identity in turn. Empty when the login key or the level
// identity is.
std::string SignScore(const SignedScoreFields& fields, const SignatureNoise& noise,
                      const std::string& loginKey, const std::string& levelIdentity);

// Whether the signature unscrambles, with the level identity, the login key and the score salt in turn, to
// the six values, each behind a random field of 8 lower-case hex digits, one per line.
bool SignatureMatches(const std::string& signature, const SignedScoreFields& fields,
                      const std::string& loginKey, const std::string& levelIdentity);
