/*
 * Tests the script string type: substrings and searches, byte-wise comparison, length and index
 * limits, numbers as text, formatInt, formatFloat, parseInt and parseFloat, independence from the
 * process locale, sharing with native functions, and a bytecode round trip. Most tests pass a
 * table to RunTable. There, each body becomes the function "string test()", and the text it
 * returns is compared with the expected text. A script exception shows up as "exception: "
 * followed by its message. The locale test switches both the C and C++ locales, checks the
 * numbers, then restores them in reverse order.
 */
#include "script/script_string.h"

#include "tests/support/script_snippets.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <locale.h>
#include <locale>
#include <string>
#include <vector>

using namespace AngelScript;

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace
{

// Has the callback shape ScriptSnippets takes and registers only the string type.
void RegisterString(asIScriptEngine* engine)
{
    RegisterScriptString(engine);
}

// glibc keeps the folder list that LOCPATH gives when it loads a locale; that is the C library's, not ours.
class IgnoreLibraryLeaks
{
public:
    // Leak reporting is off from construction to destruction. Without the address sanitizer the
    // object does nothing.
    IgnoreLibraryLeaks()
    {
#if defined(__SANITIZE_ADDRESS__)
        __lsan_disable();
#endif
    }
    ~IgnoreLibraryLeaks()
    {
#if defined(__SANITIZE_ADDRESS__)
        __lsan_enable();
#endif
    }
    // Copying is deleted so that each disable call is matched by exactly one enable call.
    IgnoreLibraryLeaks(const IgnoreLibraryLeaks&) = delete;
    IgnoreLibraryLeaks& operator=(const IgnoreLibraryLeaks&) = delete;
};

struct Case
{
    const char* body; // statements of "string test()"
    // Kept as std::string because an expected value may hold zero bytes, as the resize case does.
    std::string expected;
};

std::string RunBody(ScriptSnippets& snippets, const char* body)
{
    // The body sits on its own lines, so it can hold several statements, and it must end with a
    // return.
    return snippets.Text(std::string("string test() {\n") + body + "\n}\n");
}

void RunTable(const std::vector<Case>& cases)
{
    // One engine serves the whole table; on failure the body is printed beside the mismatch.
    ScriptSnippets snippets(RegisterString);
    for (const Case& c : cases)
        EXPECT_EQ(RunBody(snippets, c.body), c.expected) << c.body;
}

TEST(ScriptString, SubstringAndSearch)
{
    // A start past the end gives an empty result or -1 rather than an exception. A length that
    // runs past the end is cut at the end: substr(1, 5) of 'abc' gives 'bc'.
    RunTable({
        {"return 'abc'.substr(3);", ""},
        {"return 'abc'.substr(1, 0);", ""},
        {"return 'abc'.substr(1);", "bc"},
        {"return 'abc'.substr(1, 5);", "bc"},
        {"return 'abc'.substr(9, 2);", ""},
        {"return 'abc'.substr();", "abc"},
        {"return '' + 'abcabc'.findFirst('c');", "2"},
        {"return '' + 'abcabc'.findFirst('c', 3);", "5"},
        {"return '' + 'abcabc'.findLast('c');", "5"},
        {"return '' + 'abcabc'.findLast('c', 4);", "2"},
        {"return '' + 'abcabc'.findFirst('x');", "-1"},
        {"return '' + 'abcabc'.findFirst('a', 100);", "-1"},
        {"return '' + 'abcabc'.find('bc', 2);", "4"},
        {"return '' + 'abcabc'.rfind('ab');", "3"},
        {"return '' + 'abcabc'.rfind('ab', 2);", "0"},
    });
}

TEST(ScriptString, ComparisonIsByUnsignedBytes)
{
    // Comparison is by byte value without case folding: 'B' is 66 and 'a' is 97, so 'B' < 'a'. A
    // byte set to 200 sorts after 'z' (122) and '~' (126).
    RunTable({
        {"return '' + ('ab' < 'abc');", "true"},
        {"return '' + ('abc' > 'ab');", "true"},
        {"return '' + ('B' < 'a');", "true"},
        {"return '' + ('abc' == 'abc') + ('abc' != 'abd');", "truetrue"},
        {"return '' + 'abc'.opCmp('abd') + ',' + 'abd'.opCmp('abc') + ',' + 'x'.opCmp('x');", "-1,1,0"},
        // A byte above 127 orders after every ASCII byte.
        {"string high = 'z'; high[0] = 200; return '' + (high > 'z') + ('~' < high);", "truetrue"},
        // An embedded zero byte is part of the value.
        {"string a = 'a'; a.resize(2); return '' + (a == 'a') + a.length();", "false2"},
    });
}

TEST(ScriptString, LengthResizeAndIndex)
{
    // An index equal to the length is already out of range: 5 for 'abcde', and 0 for an empty
    // string, even for a write. resize pads with zero bytes.
    RunTable({
        {"return '' + 'abc'.length() + 'abc'.size() + 'abc'.get_length();", "333"},
        {"string s = 'abcdef'; s.set_length(2); return s;", "ab"},
        {"string s = 'ab'; s.resize(5); return s;", std::string("ab\0\0\0", 5)},
        {"return '' + ''.isEmpty() + 'a'.empty() + ''.empty();", "truefalsetrue"},
        {"string s = 'abc'; s[1] = 90; return s + uint(s[2]);", "aZc99"},
        {"string s = 'abcde'; return '' + uint(s[5]);", "exception: Out of range"},
        {"const string s = 'abcde'; uint8 b = s[7]; return 'not reached';", "exception: Out of range"},
        {"string s; s[0] = 1; return 'not reached';", "exception: Out of range"},
    });
}

TEST(ScriptString, GrowingPastTheLengthLimitRaisesAnException)
{
    // The limit is written from the constant, so the bodies follow it if it changes.
    const std::string limit = std::to_string(kMaxScriptStringLength);
    const std::string past = std::to_string(kMaxScriptStringLength + 1);
    // Doubling from one byte reaches the limit exactly.
    const std::string atLimit = "string s = 'x'; while (s.length() < " + limit + ") s += s; ";
    const std::string tooLarge = "exception: Too large string size";
    // 4294967295 is the largest uint. The last body shows a resize well under the limit still
    // works.
    const std::vector<std::string> bodies = {
        "string s = 'ab'; s.resize(" + past + "); return 'not reached';",
        "string s; s.set_length(4294967295); return 'not reached';",
        atLimit + "return '' + s.length();",
        atLimit + "s += s; return 'not reached';",
        atLimit + "s = s + 'y'; return 'not reached';",
        atLimit + "s += 1; return 'not reached';",
        atLimit + "return true + s;",
        "string s = 'ab'; s.resize(1000); s += 'x'; return '' + s.length();",
    };
    // Matched with bodies by index; only the third and the last finish without an exception.
    const std::string expected[] = {tooLarge, tooLarge, limit,    tooLarge,
                                    tooLarge, tooLarge, tooLarge, "1001"};
    // Case keeps raw pointers into bodies, which outlives RunTable, so those pointers stay valid.
    std::vector<Case> cases;
    for (size_t i = 0; i < bodies.size(); ++i)
        cases.push_back({bodies[i].c_str(), expected[i]});
    RunTable(cases);
}

TEST(ScriptString, NumbersAndBoolsAsText)
{
    // Doubles keep six significant digits: 1234567.0 becomes 1.23457e+06. Assigning a number
    // replaces the old text, as 'keep' becoming '2.25' shows.
    RunTable({
        {"return 'a' + true;", "atrue"},
        {"return false + 'b';", "falseb"},
        {"return 1.5 + 'x';", "1.5x"},
        {"string s; s = uint(4000000000); return s;", "4000000000"},
        {"string s; s = -17; return s;", "-17"},
        {"return '' + 1e20;", "1e+20"},
        {"return '' + 1234567.0;", "1.23457e+06"},
        {"return '' + 0.1;", "0.1"},
        {"string s = 'n'; s += 3; s += 2.5; s += false; s += uint(7); return s;", "n32.5false7"},
        {"string s = 'keep'; s = 2.25; return s;", "2.25"},
        {"string s = 'x'; s = true; return s;", "true"},
        {"string a = 'p'; string b = a + 'q'; a += b; return a + b;", "ppqpq"},
    });
}

TEST(ScriptString, FormatInt)
{
    // -1 in hex prints sixteen f's, so the value is formatted as 64 bits. The minimum is written
    // as -max - 1 because 9223372036854775808 does not fit in an int64 literal.
    RunTable({
        {"return formatInt(255, 'h');", "ff"},
        {"return formatInt(255, 'H', 6);", "    FF"},
        {"return formatInt(5, '0', 3);", "005"},
        {"return formatInt(5, 'l', 3);", "5  "},
        {"return formatInt(5, '+');", "+5"},
        {"return formatInt(5, ' ');", " 5"},
        {"return formatInt(-9223372036854775807 - 1, '');", "-9223372036854775808"},
        {"return formatInt(-1, 'h');", "ffffffffffffffff"},
        // The letters' order in the options does not matter; '0' is ignored beside 'l', as printf does.
        {"return formatInt(42, '0l+', 5);", "+42  "},
    });
}

TEST(ScriptString, FormatFloat)
{
    // Without a precision no decimals are kept, and 2.5 comes out as "2". 1e300 with precision 0
    // is a 1 followed by 300 zeros: 301 characters.
    RunTable({
        {"return formatFloat(3.14159, '', 0, 2);", "3.14"},
        {"return formatFloat(1500, 'e', 0, 1);", "1.5e+03"},
        {"return formatFloat(1500, 'E', 0, 1);", "1.5E+03"},
        {"return formatFloat(2.5, '');", "2"},
        {"return formatFloat(-2.5, '', 0, 1);", "-2.5"},
        {"return formatFloat(2.5, '0', 6, 1);", "0002.5"},
        {"return formatFloat(2.5, 'l+', 6, 1);", "+2.5  "},
        {"return formatFloat(1e300, '', 0, 0).length() + '';", "301"},
    });
}

TEST(ScriptString, ParseIntAndFloat)
{
    // The last argument receives how many characters were read: 3 for '-42x'. Base 8 reads
    // nothing, a lone '+' counts one character, and a leading space stops the read at once. One
    // past the int64 maximum comes back as the minimum. parseFloat stops at a comma, and on
    // failure it sets the count to 0.
    RunTable({
        {"uint n = 99; int64 v = parseInt('-42x', 10, n); return int(v) + ',' + n;", "-42,3"},
        {"return '' + int(parseInt('ff', 16));", "255"},
        {"return '' + int(parseInt('7fZ', 16));", "127"},
        {"uint n = 99; int64 v = parseInt('12', 8, n); return int(v) + ',' + n;", "0,0"},
        {"uint n = 99; int64 v = parseInt('+', 10, n); return int(v) + ',' + n;", "0,1"},
        {"uint n = 99; int64 v = parseInt(' 5', 10, n); return int(v) + ',' + n;", "0,0"},
        {"return formatInt(parseInt('9223372036854775808'), '');", "-9223372036854775808"},
        {"uint n; double v = parseFloat('2.5e2', n); return v + ',' + n;", "250,5"},
        {"uint n; double v = parseFloat('1,5', n); return v + ',' + n;", "1,1"},
        {"uint n = 7; double v = parseFloat('abc', n); return v + ',' + n;", "0,0"},
    });
}

// Numbers read and write with '.' even while the process runs under a locale whose decimal separator is
// ','. Such a locale is compiled into a temporary folder, so the test needs no system-wide locale.
TEST(ScriptString, NumbersIgnoreACommaLocale)
{
    // The locale is compiled into a temporary folder, and timeout bounds how long localedef may
    // run.
    TempDir dir;
    const std::filesystem::path compiled = dir / "de_DE.UTF-8";
    const std::string command =
        "timeout 120 localedef -i de_DE -f UTF-8 '" + compiled.string() + "' >/dev/null 2>&1";
    (void)std::system(command.c_str()); // warnings give a non-zero status; the output is what counts
    // An LC_NUMERIC file is the sign that the build worked; without it the test cannot set up its
    // locale.
    if (!std::filesystem::exists(compiled / "LC_NUMERIC"))
        GTEST_SKIP() << "localedef could not build de_DE here";

    ::setenv("LOCPATH", dir.path().c_str(), 1);
    // This thread's C locale (what printf and strtod follow) and the C++ global locale (what streams
    // follow) both switch to the comma locale.
    locale_t comma;
    std::locale commaCpp;
    {
        // Leak checking is off only while the two locale loads run.
        IgnoreLibraryLeaks ignore;
        comma = newlocale(LC_ALL_MASK, "de_DE.UTF-8", static_cast<locale_t>(nullptr));
        ASSERT_NE(comma, static_cast<locale_t>(nullptr));
        commaCpp = std::locale("de_DE.UTF-8");
    }
    // uselocale affects only this thread and returns the previous locale, which is needed to
    // restore it.
    const locale_t savedC = uselocale(comma);
    const std::locale savedCpp = std::locale::global(commaCpp);
    // Confirms the comma really is active; otherwise the checks below would prove nothing.
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");

    unsigned count = 0;
    // The native functions still read and write '.', and all five characters of "2.5e2" are
    // counted.
    EXPECT_EQ(ParseFloat("2.5e2", &count), 250.0);
    EXPECT_EQ(count, 5u);
    EXPECT_EQ(FormatFloat(3.14159, "", 0, 2), "3.14");
    {
        ScriptSnippets snippets(RegisterString);
        // The comma in "250,5" is the script's own ',' separator, not a decimal point.
        EXPECT_EQ(
            snippets.Text("string test() { uint n; double v = parseFloat('2.5e2', n); return v + ',' + n"
                          " + ' ' + formatFloat(1.5, '', 0, 1) + ' ' + 1234.5 + ' ' + uint(4000000000); }"),
            "250,5 1.5 1234.5 4000000000");
    }

    // Restoration runs in reverse order, and the locale is freed only after this thread no longer
    // uses it.
    std::locale::global(savedCpp);
    uselocale(savedC);
    freelocale(comma);
    ::unsetenv("LOCPATH");
}

TEST(ScriptString, HugeWidthsAreBounded)
{
    // Even a width of four billion gives at most 4096 bytes, and the number still ends the text.
    EXPECT_LE(FormatInt(1, "", 4000000000u).size(), 4096u);
    EXPECT_EQ(FormatInt(1, "", 4000000000u).back(), '1');
    // Width and precision are both bounded, so the whole result stays under 8300 bytes.
    EXPECT_LE(FormatFloat(1.0, "", 4000000000u, 4000000000u).size(), 8300u);
    // A width that would turn negative as printf's int must not flip the justification.
    EXPECT_EQ(FormatInt(7, "", 0x80000001u).back(), '7');
}

TEST(ScriptString, NativesShareTheStandardString)
{
    ScriptSnippets snippets(
        [](asIScriptEngine* engine)
        {
            RegisterScriptString(engine);
            // A native function that takes and returns std::string works with script strings
            // directly.
            engine->RegisterGlobalFunction("string shout(const string &in)",
                                           asFUNCTIONPR([](const std::string& text) { return text + "!"; },
                                                        (const std::string&), std::string),
                                           asCALL_CDECL);
        });
    EXPECT_EQ(RunBody(snippets, "return shout('hey') + shout('');"), "hey!!");
}

// Literals must survive a bytecode round trip, which goes through the factory's raw-data call.
class MemoryStream : public asIBinaryStream
{
public:
    // Every write is appended to the end of bytes and always reports success.
    int Write(const void* data, asUINT size) override
    {
        bytes.append(static_cast<const char*>(data), size);
        return 0;
    }
    // A read asking for more bytes than remain fails with -1 and leaves the cursor where it was.
    int Read(void* data, asUINT size) override
    {
        if (at + size > bytes.size())
            return -1;
        std::memcpy(data, bytes.data() + at, size);
        at += size;
        return 0;
    }
    std::string bytes;
    // Read cursor into bytes; one stream is written in full, then read from its start.
    size_t at = 0;
};

TEST(ScriptString, LiteralsSurviveSavedBytecode)
{
    MemoryStream stream;
    {
        // The writer's engine is gone when this scope ends, so the reader must rebuild the
        // literals from the saved bytes alone.
        ScriptSnippets writer(RegisterString);
        ASSERT_TRUE(writer.Build("string test() { return 'saved ' + 'literal'; }")) << writer.messages();
        ASSERT_GE(writer.engine()->GetModule("snippet")->SaveByteCode(&stream), 0);
    }
    ScriptSnippets reader(RegisterString);
    // The bytecode is loaded into a newly created, empty module.
    asIScriptModule* module = reader.engine()->GetModule("loaded", asGM_ALWAYS_CREATE);
    ASSERT_GE(module->LoadByteCode(&stream), 0);
    asIScriptContext* context = reader.context();
    ASSERT_GE(context->Prepare(module->GetFunctionByDecl("string test()")), 0);
    ASSERT_EQ(context->Execute(), asEXECUTION_FINISHED);
    EXPECT_EQ(*static_cast<std::string*>(context->GetReturnObject()), "saved literal");
}

} // namespace
