/*
 * Reads the service's short text replies. A leading "0" gives code 0 with no message. A character
 * followed by "_" gives that character minus '0' as the code and the rest as the message. Any
 * other reply, the empty one included, gives code 1.
 */
#include "wire/text_reply.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
TEST(TextReply, GivesTheCodeAndTheServicesMessage)
{
    const struct
    {
        std::string reply;
        uint32_t code;
        std::string message;
    } cases[] = {
        {"", 1, ""},
        {"0", 0, ""},
        {"0_anything at all", 0, ""},
        {"3_Name already taken", 3, "Name already taken"},
        {"5_", 5, ""},
        {"x", 1, ""},
        {"12", 1, ""},
        // Not a digit: its distance from "0" all the same.
        {"A_odd", 17, "odd"},
    };
    for (const auto& c : cases)
    {
        const TextReply read = ReadTextReply(c.reply);
        EXPECT_EQ(read.code, c.code) << c.reply;
        EXPECT_EQ(read.message, c.message) << c.reply;
    }
}
} // namespace
