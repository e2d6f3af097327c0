/*
 * Writes a backend login reply and reads it back. It checks that the reply carries the user id,
 * the login key scrambled with kLoginDataKey, and the key recovered from it. It also checks that a
 * refusal, a reply cut by one byte and an empty reply each get their own outcome.
 */
#include "wire/backend_login.h"

#include "wire/scramble_keys.h"
#include "wire/string_scramble.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
BackendLoginReply Read(const std::string& reply)
{
    return ReadLoginReply(reinterpret_cast<const uint8_t*>(reply.data()), reply.size());
}

TEST(BackendLoginReply, CarriesTheUserIdAndTheScrambledLoginKey)
{
    const std::string key = "session-key-0001";
    const std::string reply = WriteLoginReply(4242, key);
    // The last 16 bytes are the scrambled key: the key is 16 bytes and the scrambling keeps the
    // length.
    EXPECT_EQ(reply.size(), 7u + 4u + 4u + 16u);
    const BackendLoginReply read = Read(reply);
    ASSERT_EQ(read.outcome, ReplyRead::Read);
    EXPECT_EQ(read.userId, 4242u);
    EXPECT_EQ(read.token, EncryptString(key, kLoginDataKey));
    EXPECT_EQ(read.loginKey, key);

    const BackendLoginReply refused = Read(WriteLoginRefusal());
    EXPECT_EQ(refused.outcome, ReplyRead::Refused);
    EXPECT_EQ(refused.userId, 0u);
    EXPECT_EQ(refused.loginKey, "");
    EXPECT_EQ(Read(reply.substr(0, reply.size() - 1)).outcome, ReplyRead::Malformed);
    EXPECT_EQ(Read("").outcome, ReplyRead::Empty);
}
} // namespace
