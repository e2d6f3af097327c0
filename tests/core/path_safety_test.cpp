#include "core/path_safety.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
TEST(IsSafeFileName, AcceptsPlainNamesOnly)
{
    struct Case
    {
        std::string name;
        bool safe;
    };
    const Case cases[] = {
        {"level-123", true},   {"my level (2)", true},
        {"caf\xC3\xA9", true}, {"a.b", true},
        {"", false},           {".", false},
        {"..", false},         {".hidden", false},
        {"a/b", false},        {"/etc/passwd", false},
        {"a\\b", false},       {"a..b", false},
        {"../up", false},      {std::string("a\0b", 3), false},
        {"tab\there", false},  {"new\nline", false},
        {"del\x7F", false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(IsSafeFileName(c.name), c.safe) << c.name;
    }
}
} // namespace
