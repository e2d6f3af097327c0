/*
 * Checks the service's password hashing from outside. A fresh hash is the algorithm name, the
 * iteration count, a 32-digit hex salt and a 64-digit hex digest joined by '$'. It matches its own
 * password only and differs on each call. Stored texts that break that form match no password at
 * all.
 */
#include "service/password_hash.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::MatchesRegex;

namespace
{
TEST(ServicePasswordHashTest, AHashMatchesOnlyItsPasswordAndIsSaltedEachTime)
{
    const std::string hash = HashPassword("open sesame");
    EXPECT_THAT(hash, MatchesRegex("pbkdf2-sha256\\$100000\\$[0-9a-f]{32}\\$[0-9a-f]{64}"));
    EXPECT_TRUE(PasswordMatches(hash, "open sesame"));
    for (const std::string& wrong : {std::string("open sesamE"), std::string("open sesame "), std::string()})
        EXPECT_FALSE(PasswordMatches(hash, wrong)) << wrong;
    // A new salt on every call makes two hashes of one password differ.
    EXPECT_NE(HashPassword("open sesame"), hash);
    // A password holding a zero byte and a high byte is hashed and checked over its full two-byte
    // length.
    EXPECT_TRUE(PasswordMatches(HashPassword(std::string("\0\xff", 2)), std::string("\0\xff", 2)));
}

TEST(ServicePasswordHashTest, StoredTextsThatAreNotHashesMatchNothing)
{
    const std::string good = HashPassword("pw");
    // The algorithm name ends at index 13, so searching from 14 finds the '$' after the count. For
    // "pbkdf2-sha256$100000$..." that '$' is at 20, and saltAt is 21.
    const size_t saltAt = good.find('$', 14) + 1;
    // The cases are: empty text, a bare password, another algorithm name, a zero count, an
    // oversized count, a shortened digest, a non-hex digit, an empty salt, and a trailing extra
    // field.
    const std::string cases[] = {
        "",
        "pw",
        "pbkdf2-sha1" + good.substr(13),
        "pbkdf2-sha256$0" + good.substr(saltAt - 1),
        "pbkdf2-sha256$99999999" + good.substr(saltAt - 1),
        good.substr(0, good.size() - 2),
        good.substr(0, good.size() - 1) + "g",
        good.substr(0, saltAt) + "$" + good.substr(good.rfind('$') + 1),
        good + "$00",
    };
    for (const std::string& stored : cases)
        EXPECT_FALSE(PasswordMatches(stored, "pw")) << stored;
}
} // namespace
