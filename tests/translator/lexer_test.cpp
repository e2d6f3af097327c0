/*
 * Unit tests for the translator's lexer and for its table of known engine types. NextToken is
 * called repeatedly from a position; each call returns the position just after the token, and an
 * empty token marks the end. The cases fix how it handles operators, numbers, strings, comments,
 * preprocessor lines, unhandled bytes, and staying inside a string_view's bounds. The other tests
 * cover AddType/AddMember splitting a declaration into type, name and flags, how same-named
 * members land in the list and the map, the type-name index, and RegisterKnownTypes.
 */
#include "translator/script_translator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace
{
// One lexer case: the input text, the tokens expected in order, and exactly what must be printed
// to stderr while the text is cut.
struct TokensCase
{
    const char* name;
    std::string text;
    std::vector<std::string> tokens;
    std::string expectedLog;
};

// Every token up to the first empty one.
std::vector<std::string> AllTokens(const std::string& text)
{
    std::vector<std::string> tokens;
    std::string token;
    std::size_t position = 0;
    for (;;)
    {
        // Each call starts from the previous return value. The checks confirm the lexer never
        // returns a position past the text and moves forward after every non-empty token.
        const std::size_t next = ScriptTranslator::NextToken(text, position, token);
        EXPECT_LE(next, text.size());
        if (token.empty())
            return tokens;
        EXPECT_GT(next, position) << text;
        tokens.push_back(token);
        position = next;
    }
}

TEST(TranslatorLexer, CutsTextIntoTokens)
{
    // These cases expect the arrow to split into "-" and ">". They expect "0xfx" to stay one token
    // while "1e5" splits at the e. A zero byte must end the text even though the std::string holds
    // five bytes. Each unhandled byte must be reported on its own line and then skipped.
    const TokensCase cases[] = {
        {"operator between names", "a==b", {"a", "==", "b"}, ""},
        {"arrow is two tokens", "x->y", {"x", "-", ">", "y"}, ""},
        {"string keeps its quotes", "\"a b\" c", {"\"a b\"", "c"}, ""},
        {"numbers", "1.5f 0x1F 1e5 0xfx", {"1.5f", "0x1F", "1", "e5", "0xfx"}, ""},
        {"identifiers", "_a1 b_2c", {"_a1", "b_2c"}, ""},
        {"two-byte operators",
         "!=||&&-=+=*=/=|=&=++--<=>=%=::<<>>",
         {"!=", "||", "&&", "-=", "+=", "*=", "/=", "|=", "&=", "++", "--", "<=", ">=", "%=", "::", "<<",
          ">>"},
         ""},
        {"one-byte tokens",
         "=!+-*:;,.?/|&%(){}[]<>@",
         {"=", "!", "+", "-", "*", ":", ";", ",", ".", "?", "/", "|",
          "&", "%", "(", ")", "{", "}", "[", "]", "<", ">", "@"},
         ""},
        {"comments", "a // b c\r d /* e\n f */ g", {"a", "d", "g"}, ""},
        {"text ends inside a comment", "a /* b", {"a"}, ""},
        {"line comment at the end", "a // b", {"a"}, ""},
        {"preprocessor line", "#define X 1\nname", {"name"}, ""},
        {"preprocessor line at the end", "a #b", {"a"}, ""},
        {"unclosed string", "x \"abc", {"x", "\"abc"}, ""},
        {"unhandled character", "$a", {"a"}, "Unhandled character $\n"},
        {"bytes above 0x7f", "\xC3\xA9x", {"x"}, "Unhandled character \xC3\nUnhandled character \xA9\n"},
        {"zero byte ends the text", std::string("ab\0cd", 5), {"ab"}, ""},
        {"declaration",
         "qo_sound@ play_sound(const string &in, float)",
         {"qo_sound", "@", "play_sound", "(", "const", "string", "&", "in", ",", "float", ")"},
         ""},
    };
    for (const TokensCase& c : cases)
    {
        testing::internal::CaptureStderr();
        const std::vector<std::string> tokens = AllTokens(c.text);
        // Output is captured separately for each case, so one case's unhandled-character messages
        // cannot leak into another's check.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.expectedLog) << c.name;
        EXPECT_EQ(tokens, c.tokens) << c.name;
    }
}

TEST(TranslatorLexer, ReturnsThePositionJustAfterTheToken)
{
    // The leading blanks and the line comment are skipped. Indices run 7 to 9 for "foo", so the
    // returned position is 10, the index of "(".
    const std::string text = "  // c\nfoo(";
    std::string token;
    const std::size_t next = ScriptTranslator::NextToken(text, 0, token);
    EXPECT_EQ(token, "foo");
    EXPECT_EQ(next, text.find('('));

    EXPECT_EQ(ScriptTranslator::NextToken(text, next, token), text.size());
    EXPECT_EQ(token, "(");
}

TEST(TranslatorLexer, EmptyTokenAtTheEnd)
{
    // The token starts out non-empty to show that NextToken clears it, rather than keeping the old
    // value, when nothing is left.
    std::string token = "stale";
    for (const char* text : {"", "   \r\n\t", "/* open", "// only"})
    {
        ScriptTranslator::NextToken(text, 0, token);
        EXPECT_EQ(token, "") << text;
    }
    // A start already at the end of "ab" returns that same position, 2, with an empty token.
    EXPECT_EQ(ScriptTranslator::NextToken("ab", 2, token), 2u);
    EXPECT_EQ(token, "");
}

TEST(TranslatorLexer, StopsAtTheEndOfAnUnterminatedBuffer)
{
    // Exactly sized heap copies without a terminator: the address sanitiser reports any read past them.
    const TokensCase cases[] = {
        {"identifier", "abc", {"abc"}, ""},
        {"number", "0x1f", {"0x1f"}, ""},
        {"open string", "\"ab", {"\"ab"}, ""},
        {"open comment",
         "a/*",
         {
             "a",
         },
         ""},
        {"slash at the end", "a/", {"a", "/"}, ""},
        {"operator at the end", "a=", {"a", "="}, ""},
        {"preprocessor", "#x", {}, ""},
    };
    for (const TokensCase& c : cases)
    {
        // new char[n] gives exactly n bytes and no terminator, so any read at index n falls
        // outside the allocation. The loop must also end with position equal to the size.
        const std::unique_ptr<char[]> bytes(new char[c.text.size()]);
        std::copy(c.text.begin(), c.text.end(), bytes.get());
        const std::string_view text(bytes.get(), c.text.size());
        std::vector<std::string> tokens;
        std::string token;
        std::size_t position = 0;
        for (;;)
        {
            position = ScriptTranslator::NextToken(text, position, token);
            if (token.empty())
                break;
            tokens.push_back(token);
        }
        EXPECT_EQ(tokens, c.tokens) << c.name;
        EXPECT_EQ(position, text.size()) << c.name;
    }
}

struct MemberCase
{
    const char* declaration;
    const char* typeName;
    const char* name;
    bool isMethod;
    bool isHandle;
    int arrayDepth;
};

TEST(TranslatorKnownTypes, AddMemberCutsADeclaration)
{
    // A trailing @, or ref before the name, marks a handle. Parentheses make a member a method,
    // whatever follows them. array<int> records int as the type, with depth 1.
    const MemberCase cases[] = {
        {"float length() const", "float", "length", true, false, 0},
        {"float x", "float", "x", false, false, 0},
        {"qo_sound@ play_sound(const string &in, float, float, bool, float, bool)", "qo_sound", "play_sound",
         true, true, 0},
        {"Foo ref bar", "Foo", "bar", false, true, 0},
        {"void insertAt( int, __T )", "void", "insertAt", true, false, 0},
        {"array<int> values", "int", "values", false, false, 1},
    };
    for (const MemberCase& c : cases)
    {
        ScriptTranslator translator;
        translator.AddType("t");
        translator.AddMember("t", c.declaration);
        // types() maps each type name to its entry; at throws if "t" was never registered.
        const TranslatorType& type = translator.types().at("t");
        ASSERT_EQ(type.memberList.size(), 1u) << c.declaration;
        const TranslatorMember& member = type.memberList.front();
        EXPECT_EQ(member.typeName, c.typeName) << c.declaration;
        EXPECT_EQ(member.name, c.name) << c.declaration;
        EXPECT_EQ(member.isMethod, c.isMethod) << c.declaration;
        EXPECT_EQ(member.isHandle, c.isHandle) << c.declaration;
        EXPECT_EQ(member.arrayDepth, c.arrayDepth) << c.declaration;
        EXPECT_EQ(type.members.at(c.name).typeName, c.typeName) << c.declaration;
    }
}

TEST(TranslatorKnownTypes, SameNameKeepsBothInTheListAndTheLaterInTheMap)
{
    ScriptTranslator translator;
    translator.AddType("t");
    // Two declarations share one name: memberList keeps both in order, while the members map,
    // keyed by name, holds only the later one.
    translator.AddMember("t", "int f(int)");
    translator.AddMember("t", "float f(float)");
    const TranslatorType& type = translator.types().at("t");
    ASSERT_EQ(type.memberList.size(), 2u);
    EXPECT_EQ(type.memberList[0].typeName, "int");
    EXPECT_EQ(type.memberList[1].typeName, "float");
    ASSERT_EQ(type.members.size(), 1u);
    EXPECT_EQ(type.members.at("f").typeName, "float");
}

TEST(TranslatorKnownTypes, TypeNameIndexAppends)
{
    ScriptTranslator translator;
    translator.AddTypeName("bool");
    translator.AddTypeName("vec2");
    EXPECT_EQ(translator.typeNames(), (std::vector<std::string>{"bool", "vec2"}));
    // The index maps a name to its position in typeNames, so the second name added gets 1.
    EXPECT_EQ(translator.typeNameIndex().at("vec2"), 1u);
}
} // namespace

namespace
{
TEST(TranslatorKnownTypes, TableBuildsQuietlyAndNamesOnlyKnownTypes)
{
    ScriptTranslator translator;
    testing::internal::CaptureStderr();
    translator.RegisterKnownTypes();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    // 37 is the number of types RegisterKnownTypes fills in. Adding or removing an engine type
    // changes this number.
    EXPECT_EQ(translator.types().size(), 37u);
    for (const auto& [typeName, type] : translator.types())
    {
        EXPECT_EQ(type.name, typeName);
        EXPECT_TRUE(translator.typeKinds().count(typeName)) << typeName;
        for (const TranslatorMember& member : type.memberList)
        {
            // Catches a mistyped declaration: its first word must be a type the scripts can name.
            const bool known = translator.typeKinds().count(member.typeName) || member.typeName == "int32" ||
                               member.typeName == "entity_base";
            EXPECT_TRUE(known) << typeName << "::" << member.name << " returns " << member.typeName;
            EXPECT_FALSE(member.name.empty()) << typeName;
            // No registered member uses array<...>, so every depth here is 0.
            EXPECT_EQ(member.arrayDepth, 0) << typeName << "::" << member.name;
        }
    }

    const TranslatorType& scene = translator.types().at("qo_audio_scene");
    EXPECT_TRUE(scene.members.at("play_sound").isHandle);
    EXPECT_TRUE(scene.members.at("play_sound").isMethod);
    const TranslatorType& state = translator.types().at("replay_state");
    EXPECT_FALSE(state.members.at("x_intent").isMethod);
    EXPECT_TRUE(state.members.at("get_x_intent").isMethod);
    // Overloads stay in the list: both set_tile declarations.
    int setTile = 0;
    // Each comparison adds 1 for a match and 0 otherwise.
    for (const TranslatorMember& member : translator.types().at("qo_scene").memberList)
        setTile += member.name == "set_tile";
    EXPECT_EQ(setTile, 2);
}

TEST(TranslatorKnownTypes, RebuildingStartsAfresh)
{
    ScriptTranslator translator;
    translator.RegisterKnownTypes();
    // A second RegisterKnownTypes must clear the table before refilling it. The member count stays
    // the same instead of doubling, and typeNames ends with 7 entries.
    const std::size_t members = translator.types().at("qo_scene").memberList.size();
    translator.RegisterKnownTypes();
    EXPECT_EQ(translator.types().at("qo_scene").memberList.size(), members);
    EXPECT_EQ(translator.typeNames().size(), 7u);
}
} // namespace
