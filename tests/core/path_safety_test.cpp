/*
 * Table tests for IsSafeFileName and IsSafeRelativePath. A file name passes with dots inside or at
 * the end and fails when empty, made only of dots, starting with a dot, or holding a slash,
 * backslash, NUL, tab, newline or DEL. A path fails when it starts with a slash and otherwise
 * passes only if each name between slashes passes, with the empty names left by a doubled or
 * trailing slash allowed.
 */
#include "core/path_safety.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
struct Case
{
    std::string name;
    bool safe;
};

TEST(IsSafeFileName, AcceptsPlainNamesOnly)
{
    // The NUL rows pass an explicit length, since a string built from the literal alone would end
    // at the NUL.
    const Case cases[] = {
        {"level-123", true},   {"my level (2)", true},
        {"caf\xC3\xA9", true}, {"a.b", true},
        {"a..b", true},        {"wow...level", true},
        {"level..", true},     {"", false},
        {".", false},          {"..", false},
        {"...", false},        {".hidden", false},
        {"a/b", false},        {"/etc/passwd", false},
        {"a\\b", false},       {"..\\up", false},
        {"../up", false},      {std::string("a\0b", 3), false},
        {"tab\there", false},  {"new\nline", false},
        {"del\x7F", false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(IsSafeFileName(c.name), c.safe) << c.name;
    }
}

TEST(IsSafeRelativePath, ChecksEveryNameBetweenSlashes)
{
    const Case cases[] = {
        {"main.cpp", true},
        {"enemies/bat.cpp", true},
        {"music/", true},
        {"a//b.cpp", true},
        {"wow...folder/x..y.cpp", true},
        {"", false},
        {"/etc/passwd", false},
        {"../secret.cpp", false},
        {"sub/../../a.cpp", false},
        {"sub/..", false},
        {"./a.cpp", false},
        {".hidden/a.cpp", false},
        {"sub\\a.cpp", false},
        {std::string("sub/a\0.cpp", 10), false},
        {"sub/new\nline.cpp", false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(IsSafeRelativePath(c.name), c.safe) << c.name;
    }
}
} // namespace
