/*
 * Tests split and join for scripts, and the native SplitString and JoinStrings that build and read
 * a CScriptArray of strings. Script cases run as bodies of "string test()" on one engine that has
 * arrays, strings and the utilities.
 */
#include "script/string_utils.h"

#include "script/script_array.h"
#include "script/script_string.h"
#include "tests/support/script_snippets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace AngelScript;

namespace
{

// Arrays and strings are registered first because the utilities' declarations use both types.
void RegisterAll(asIScriptEngine* engine)
{
    RegisterScriptArray(engine);
    RegisterScriptString(engine);
    RegisterStringUtils(engine);
}

struct Case
{
    const char* body;
    std::string expected;
};

TEST(StringUtils, SplitAndJoin)
{
    // A delimiter at either end gives an empty piece there. An empty input gives one empty piece.
    // A delimiter of several characters is matched as a whole.
    const std::vector<Case> cases = {
        {"return join('a,b,,c'.split(','), '|');", "a|b||c"},
        {"return '' + 'a,b,,c'.split(',').length();", "4"},
        {"return '' + ''.split(',').length() + '[' + ''.split(',')[0] + ']';", "1[]"},
        {"return join(',a,'.split(','), '|');", "|a|"},
        {"return join('a--b--c'.split('--'), '+');", "a+b+c"},
        {"return join('abc'.split('x'), '+');", "abc"},
        // An empty delimiter cannot cut anywhere; the text comes back whole.
        {"return '' + 'abc'.split('').length() + 'abc'.split('')[0];", "1abc"},
        {"array<string> none; return '[' + join(none, ',') + ']';", "[]"},
        {"array<string> parts = {'x', 'y', 'z'}; return join(parts, ', ');", "x, y, z"},
        {"string[] parts = 'k=v'.split('='); parts.insertLast('w'); return join(parts, '');", "kvw"},
    };
    ScriptSnippets snippets(RegisterAll);
    for (const Case& c : cases)
        EXPECT_EQ(snippets.Text(std::string("string test() {\n") + c.body + "\n}\n"), c.expected) << c.body;
}

TEST(StringUtils, EngineSideSplitAndJoin)
{
    ScriptSnippets snippets(RegisterAll);
    // The returned array is released at the end, once it has been checked.
    CScriptArray* parts = SplitString(snippets.engine(), "1 2 3", " ");
    ASSERT_NE(parts, nullptr);
    EXPECT_EQ(parts->GetSize(), 3u);
    EXPECT_EQ(JoinStrings(*parts, "+"), "1+2+3");
    parts->Release();
}

} // namespace
