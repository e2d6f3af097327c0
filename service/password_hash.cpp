/*
 * Hashes passwords with PBKDF2-HMAC-SHA256 through OpenSSL and checks them against stored strings.
 * HashPassword draws a 16-byte salt, derives 32 bytes at 100000 iterations and joins the scheme,
 * the count and the hex fields with "$". PasswordMatches splits a stored string the same way and
 * derives again with its salt and count. It then compares the two hashes in constant time.
 */
#include "service/password_hash.h"

#include "service/form_checks.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstdio>
#include <string_view>
#include <vector>

namespace
{
constexpr std::string_view kScheme = "pbkdf2-sha256";
constexpr uint32_t kIterations = 100000;
constexpr size_t kSaltBytes = 16;
constexpr size_t kHashBytes = 32;

std::string Hex(const std::vector<unsigned char>& bytes)
{
    std::string hex;
    for (const unsigned char byte : bytes)
    {
        char pair[3];
        // Two hex digits and the NUL fill the three-byte buffer exactly.
        std::snprintf(pair, sizeof(pair), "%02x", byte);
        hex += pair;
    }
    return hex;
}

bool FromHex(std::string_view hex, std::vector<unsigned char>& bytes)
{
    if (hex.size() % 2 != 0)
        return false;
    bytes.clear();
    for (size_t i = 0; i < hex.size(); i += 2)
    {
        unsigned int byte = 0;
        // "%2x" reads at most this pair's two characters and fails when the first one is not a hex
        // digit.
        if (std::sscanf(std::string(hex.substr(i, 2)).c_str(), "%2x", &byte) != 1)
            return false;
        bytes.push_back(static_cast<unsigned char>(byte));
    }
    return true;
}

bool Derive(const std::string& password, const std::vector<unsigned char>& salt, uint32_t iterations,
            std::vector<unsigned char>& hash)
{
    hash.assign(kHashBytes, 0);
    return PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(),
                             static_cast<int>(salt.size()), static_cast<int>(iterations), EVP_sha256(),
                             static_cast<int>(hash.size()), hash.data()) == 1;
}
} // namespace

std::string HashPassword(const std::string& password)
{
    std::vector<unsigned char> salt(kSaltBytes);
    std::vector<unsigned char> hash;
    if (RAND_bytes(salt.data(), static_cast<int>(salt.size())) != 1 ||
        !Derive(password, salt, kIterations, hash))
        return {};
    return std::string(kScheme) + "$" + std::to_string(kIterations) + "$" + Hex(salt) + "$" + Hex(hash);
}

bool PasswordMatches(const std::string& stored, const std::string& password)
{
    // scheme $ iterations $ salt $ hash
    std::string_view rest = stored;
    std::string_view parts[4];
    for (int i = 0; i < 4; ++i)
    {
        // The first three parts each end at a "$" and the fourth takes the rest, so a string with
        // fewer than three "$" is rejected.
        const size_t end = i < 3 ? rest.find('$') : rest.size();
        if (end == std::string_view::npos)
            return false;
        parts[i] = rest.substr(0, end);
        rest.remove_prefix(i < 3 ? end + 1 : end);
    }
    const auto iterations = ParseDecimal(parts[1]);
    std::vector<unsigned char> salt, expected, hash;
    // The stored count is capped at ten times the default, 1000000, so a stored string cannot
    // demand a longer derivation; zero is refused too.
    if (parts[0] != kScheme || !iterations || *iterations == 0 || *iterations > 10 * kIterations ||
        !FromHex(parts[2], salt) || !FromHex(parts[3], expected) || expected.size() != kHashBytes ||
        !Derive(password, salt, *iterations, hash))
        return false;
    return CRYPTO_memcmp(hash.data(), expected.data(), kHashBytes) == 0;
}
