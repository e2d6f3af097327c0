/*
 * Unit tests of the form helpers, with no service running. ParseDecimal, PercentDecode and
 * EscapeHtml each get inputs at and just past their edges, and each result is compared by value
 * with the expected std::optional or text.
 */
#include "service/form_checks.h"

#include <gtest/gtest.h>

namespace
{
TEST(ServiceFormChecksTest, DecimalsAreDigitsOnlyAndFit32Bits)
{
    // Leading zeros pass ("0042"), and 4294967295 is the largest value accepted. An 11-character
    // text fails even when its value is 1, while 10 characters can pass. Signs, spaces and hex
    // prefixes are all refused.
    const std::pair<const char*, std::optional<uint32_t>> cases[] = {
        {"0", 0u},
        {"0042", 42u},
        {"4294967295", 4294967295u},
        {"4294967296", std::nullopt},
        {"", std::nullopt},
        {"+1", std::nullopt},
        {"-1", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"0x10", std::nullopt},
        {"00000000001", std::nullopt},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(ParseDecimal(text), value) << text;
}

TEST(ServiceFormChecksTest, PercentEscapesDecodeToAnyByteAndBrokenOnesAreRefused)
{
    // '+' becomes a space, escapes take either letter case, and any '%' without two hex digits
    // after it makes the whole text fail rather than pass through. Empty input decodes to empty.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"abc", "abc"},
        {"%41%62%c3%A9", "Ab\xc3\xa9"},
        {"%00%FF", std::string("\0\xff", 2)},
        {"a+b", "a b"},
        {"%", std::nullopt},
        {"%4", std::nullopt},
        {"x%4", std::nullopt},
        {"%zz", std::nullopt},
        {"", ""},
    };
    for (const auto& [text, decoded] : cases)
        EXPECT_EQ(PercentDecode(text), decoded) << text;
}

TEST(ServiceFormChecksTest, HtmlEscapingCoversMarkupAndBothQuotes)
{
    EXPECT_EQ(EscapeHtml("<a href=\"x\">'&'</a>"), "&lt;a href=&quot;x&quot;&gt;&#39;&amp;&#39;&lt;/a&gt;");
}
} // namespace
