/*
 * Builds the token by rejection sampling over batches of 32 platform random bytes until 16
 * characters are collected.
 */
#include "online/random_token.h"

#include "platform/random_bytes.h"

#include <array>
#include <cstddef>

namespace
{
constexpr char kAlphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
constexpr unsigned kAlphabetSize = sizeof(kAlphabet) - 1;
constexpr size_t kTokenLength = 16;
// Bytes at or above this would favour the first letters; they are drawn again.
constexpr unsigned kUnbiasedLimit = 256 - 256 % kAlphabetSize;
} // namespace

std::string MakeRandomToken()
{
    std::string token;
    std::array<unsigned char, 32> bytes{};
    while (token.size() < kTokenLength)
    {
        // A failed draw gives no token at all rather than a short one.
        if (!platform::FillRandomBytes(bytes.data(), bytes.size()))
            return "";
        for (unsigned char byte : bytes)
        {
            // With 62 characters the limit is 256 - 256 % 62 = 248, so each character comes from
            // exactly four byte values, and bytes 248 to 255 are skipped.
            if (byte < kUnbiasedLimit && token.size() < kTokenLength)
                token += kAlphabet[byte % kAlphabetSize];
        }
    }
    return token;
}
