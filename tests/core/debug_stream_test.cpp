/*
 * Checks that debugStream writes each inserted value to stderr formatted as a default
 * std::ostringstream would, capturing stderr around one write per table row.
 */
#include "core/debug_stream.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
// Redirects stderr only around the single call to write and returns exactly what that call
// printed, so each row is compared in isolation.
std::string Captured(const std::function<void()>& write)
{
    testing::internal::CaptureStderr();
    write();
    return testing::internal::GetCapturedStderr();
}

struct FormatCase
{
    const char* name;
    std::function<void()> write;
    const char* expected;
};

TEST(DebugStream, FormatsEachPieceLikeADefaultStringStream)
{
    // Floats use the default six significant digits: 123456.7f rounds to 123457, 1e7f would need
    // seven digits so it switches to exponent form, and 0.00001f falls below 1e-4 so it prints as
    // 1e-05 while 0.0001f stays fixed.
    const FormatCase cases[] = {
        {"int", [] { debugStream << 42; }, "42"},
        {"negative int", [] { debugStream << -7; }, "-7"},
        {"int min", [] { debugStream << (-2147483647 - 1); }, "-2147483648"},
        {"unsigned max", [] { debugStream << 4294967295u; }, "4294967295"},
        {"float tenth", [] { debugStream << 0.1f; }, "0.1"},
        {"float large", [] { debugStream << 1e7f; }, "1e+07"},
        {"float six digits", [] { debugStream << 123456.7f; }, "123457"},
        {"float small", [] { debugStream << 0.0001f; }, "0.0001"},
        {"float tiny", [] { debugStream << 0.00001f; }, "1e-05"},
        {"negative float", [] { debugStream << -2.5f; }, "-2.5"},
        {"char", [] { debugStream << 'x'; }, "x"},
        {"c string", [] { debugStream << "Downloaded map "; }, "Downloaded map "},
        {"std string", [] { debugStream << std::string("abc\n"); }, "abc\n"},
        {"write text", [] { debugStream.WriteText("buffer"); }, "buffer"},
        {"chained", [] { debugStream << "n=" << 3 << ' ' << 1.5f << "\n"; }, "n=3 1.5\n"},
    };
    for (const FormatCase& c : cases)
        EXPECT_EQ(Captured(c.write), c.expected) << c.name;
}
} // namespace
