/*
 * Unit tests for the translator's static text passes. Each pass runs on a string in place, and its
 * stderr output is captured and compared. Remove, Replace and Braces bind a pass's arguments into
 * a callable, so one table of cases can mix different passes. The tests fix where each pass
 * matches (inside words, literals and comments too), how it reports and stops on malformed input,
 * how persist members are blanked and recorded per class, how the enclosing class is found, and
 * which include names are queued or refused.
 */
#include "translator/script_translator.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
// One pass case: the pass to run, its input, the text it must leave, and its stderr output. An
// empty expectedLog means the pass must print nothing.
struct PassCase
{
    const char* name;
    std::function<void(std::string&)> pass;
    std::string input;
    std::string expected;
    std::string expectedLog;
};

void RunCases(const std::vector<PassCase>& cases)
{
    for (const PassCase& c : cases)
    {
        std::string text = c.input;
        testing::internal::CaptureStderr();
        c.pass(text);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(text, c.expected) << c.name;
        EXPECT_EQ(log, c.expectedLog) << c.name;
    }
}

auto Remove(const char* s)
{
    // s is captured as a raw pointer. The callers here pass string literals, which last for the
    // whole program, so the lambda can safely outlive this call.
    return [s](std::string& text) { ScriptTranslator::RemoveAll(text, s); };
}

auto Replace(const char* from, const char* to)
{
    return [from, to](std::string& text) { ScriptTranslator::ReplaceAll(text, from, to); };
}

auto Braces(const char* word, const char* replacement)
{
    return [word, replacement](std::string& text)
    { ScriptTranslator::ReplaceMacroBraces(text, word, replacement); };
}

TEST(TranslatorPasses, RemoveAllDeletesEveryHitAndSearchesOnPastIt)
{
    // Hits are plain substrings with no word check, so "publicly" loses "public" and "allocated"
    // keeps only "d". In "aabb", deleting the hit at index 1 leaves "ab". That new hit starts at
    // 0, before the point where the search resumes.
    RunCases({
        {"public: section", Remove("public:"), "class A\n{\npublic:\n    int x;\n}",
         "class A\n{\n\n    int x;\n}", ""},
        {"public inside a word", Remove("public"), "bool publicly = true;", "bool ly = true;", ""},
        {"allocate inside a word", Remove("allocate"), "allocated", "d", ""},
        {"several hits", Remove("qo_new"), "a = qo_new A(); b = qo_new B();", "a =  A(); b =  B();", ""},
        // The search goes on one byte after the deletion, so a hit that the deletion joins is kept.
        {"joined hit kept", Remove("ab"), "aabb", "ab", ""},
        {"nothing to remove", Remove("#pragma once"), "int x;", "int x;", ""},
        {"exact include line", Remove("#include \"dummy.h\""), "#include \"dummy.h\"\n#include \"a.cpp\"\n",
         "\n#include \"a.cpp\"\n", ""},
    });
}

TEST(TranslatorPasses, ReplaceAllIgnoresLiteralsCommentsAndWordBoundaries)
{
    // Replacement also happens inside string literals, comments and identifiers. The search
    // continues past the inserted text, so turning "a" into "aa" on "aba" gives "aabaa" instead of
    // growing forever. Only the leading blank belongs to " ref", so "int refs" becomes "int @s".
    RunCases({
        {"tab in a string literal", Replace("\t", "    "), "\tprint(\"a\tb\");", "    print(\"a    b\");",
         ""},
        {"arrow in a comment", Replace("->", "."), "// p->x\np->x = 1;", "// p.x\np.x = 1;", ""},
        {"NULL inside identifiers", Replace("NULL", "null"), "int MY_NULL_COUNT = NULL;",
         "int MY_null_COUNT = null;", ""},
        {"release becomes a comment", Replace("qo_release", "//_release"), "qo_release( p ); x = 1;\ny = 2;",
         "//_release( p ); x = 1;\ny = 2;", ""},
        {"addref becomes a comment", Replace("qo_addref", "//_addref"), "    qo_addref( p ); p.go();",
         "    //_addref( p ); p.go();", ""},
        {"ref handle", Replace(" ref", " @"), "void hit( Actor ref a )", "void hit( Actor @ a )", ""},
        {"replacement holding the text", Replace("a", "aa"), "aba", "aabaa", ""},
        {"ref at a word start", Replace(" ref", " @"), "int refs = 0;", "int @s = 0;", ""},
    });
}

TEST(TranslatorPasses, ReplaceFuncdefsDropsThePointerParentheses)
{
    const auto pass = [](std::string& text) { ScriptTranslator::ReplaceFuncdefs(text); };
    // In each funcdef, the opening parenthesis, the star and the closing parenthesis are deleted
    // while the blanks around them stay. So "( *binop )" becomes "  binop ", which explains the
    // double blank. A funcdef with a missing or misplaced part prints one error and is left whole.
    // A funcdef rewritten before that point keeps its rewrite.
    RunCases({
        {"binary operation", pass, "funcdef int ( *binop )( int, int );", "funcdef int  binop ( int, int );",
         ""},
        {"two funcdefs", pass, "funcdef void ( *cb )( );\nfuncdef bool ( *test )( int );",
         "funcdef void  cb ( );\nfuncdef bool  test ( int );", ""},
        {"no star", pass, "funcdef void ( cb )( );", "funcdef void ( cb )( );", "Error replacing funcdefs\n"},
        {"no closing", pass, "funcdef void ( *cb", "funcdef void ( *cb", "Error replacing funcdefs\n"},
        // The star belongs to a later line: this funcdef is left whole, the next one still rewritten.
        {"parts out of order", pass, "funcdef void ( cb )( );\nfuncdef int ( *f )( int );",
         "funcdef void ( cb )( );\nfuncdef int  f ( int );", "Error replacing funcdefs\n"},
        {"star before the parenthesis", pass, "funcdef int* ( f )( );", "funcdef int* ( f )( );",
         "Error replacing funcdefs\n"},
        {"a missing part ends the pass", pass, "funcdef void ( *a )( );\nfuncdef void f;",
         "funcdef void  a ( );\nfuncdef void f;", "Error replacing funcdefs\n"},
    });
}

TEST(TranslatorPasses, ReplaceMacroBracesKeepsTheArgumentAndItsBlanks)
{
    // The word and the two parentheses are deleted, and the replacement takes the word's place. So
    // "T_ptr( x )" becomes "T@ x ", keeping the blanks that were inside. A hit with no parenthesis
    // after it prints one error and ends the pass, leaving that hit and everything after it
    // unchanged.
    RunCases({
        {"handle declaration", Braces("_ptr", "@"), "T_ptr( x )", "T@ x ", ""},
        {"with initialiser", Braces("_ptr", "@"), "Enemy_ptr( e ) = null;", "Enemy@ e  = null;", ""},
        {"object declaration", Braces("_obj", ""), "Point_obj( origin );", "Point origin ;", ""},
        {"to handle", Braces("_toRef", "@"), "void hit( Actor_toRef( a ) )", "void hit( Actor@ a  )", ""},
        {"two hits", Braces("_ptr", "@"), "A_ptr( a ); B_ptr( b );", "A@ a ; B@ b ;", ""},
        {"no parentheses", Braces("_ptr", "@"), "int my_ptr = 0;", "int my_ptr = 0;",
         "Error replacing braces\n"},
        {"error ends the pass", Braces("_ptr", "@"), "A_ptr( a ); b_ptr;", "A@ a ; b_ptr;",
         "Error replacing braces\n"},
    });
}

TEST(TranslatorPasses, ReplaceArraysRewritesToBrackets)
{
    const auto pass = [](std::string& text) { ScriptTranslator::ReplaceArrays(text); };
    // array<T> becomes T[]. An array< with no closing > prints an error and leaves the text
    // unchanged.
    RunCases({
        {"two arrays", pass, "array<int> a; array<vec2> b;", "int[] a; vec2[] b;", ""},
        {"no close", pass, "array<int a;", "array<int a;", "Error replacing arrays\n"},
    });
}

struct PersistCase
{
    const char* name;
    std::string input;
    std::string expected;
    PersistedMemberNames expectedTable;
};

TEST(TranslatorPasses, ProcessPersistBlanksTheWordAndRecordsClassAndMember)
{
    // persist is overwritten by seven blanks, so the columns stay put, and it counts only after a
    // word boundary. The member is recorded only when a real class keyword comes before it and a
    // name follows the type. The name ends at a blank, a semicolon or a line end, so "hp = 3"
    // records hp.
    const PersistCase cases[] = {
        {"member of a derived class",
         "class Player : Actor { persist int health; }",
         "class Player : Actor {         int health; }",
         {{"Player", {"health"}}}},
        {"two classes",
         "class A\n{\n    persist vec2 pos;\n};\nclass B{\n    persist int hp = 3;\n}",
         "class A\n{\n            vec2 pos;\n};\nclass B{\n            int hp = 3;\n}",
         {{"A", {"pos"}}, {"B", {"hp"}}}},
        {"after a semicolon",
         "class A {int x;persist int y;}",
         "class A {int x;        int y;}",
         {{"A", {"y"}}}},
        {"line end ends the name",
         "class A {\r\n persist int y\r\n;}",
         "class A {\r\n         int y\r\n;}",
         {{"A", {"y"}}}},
        {"after a letter", "class A { unpersist int x; }", "class A { unpersist int x; }", {}},
        {"no class before", "persist int x;\nclass A { }", "        int x;\nclass A { }", {}},
        {"class inside a longer word", "subclass A { persist int x; }", "subclass A {         int x; }", {}},
        {"text ends after the type", "class A { persist int", "class A {         int", {}},
        {"empty member name", "class A { persist int ; }", "class A {         int ; }", {}},
        {"nothing after persist", "class A { persist ", "class A {         ", {}},
    };
    for (const PersistCase& c : cases)
    {
        std::string text = c.input;
        PersistedMemberNames table;
        testing::internal::CaptureStderr();
        ScriptTranslator::ProcessPersist(text, table);
        // None of these cases prints anything; what cannot be recorded is skipped without a
        // message.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.name;
        EXPECT_EQ(text, c.expected) << c.name;
        EXPECT_EQ(table, c.expectedTable) << c.name;
    }
}

TEST(TranslatorPasses, ProcessPersistAddsToWhatTheTableHolds)
{
    // The table already holds Player::score. The pass adds health to Player, keeps score only
    // once, and leaves Old untouched.
    PersistedMemberNames table = {{"Player", {"score"}}, {"Old", {"x"}}};
    std::string text = "class Player { persist int health; persist int score; }";
    ScriptTranslator::ProcessPersist(text, table);
    const PersistedMemberNames expected = {{"Player", {"health", "score"}}, {"Old", {"x"}}};
    EXPECT_EQ(table, expected);
}

TEST(TranslatorPasses, FindEnclosingClassTakesTheLastClassAtOrBeforeThePosition)
{
    struct Case
    {
        std::string text;
        std::size_t position;
        std::string expected;
    };
    // Position 9 in the second text is the blank before "class Bee", so only A lies before it.
    // "myclass" does not count as the keyword, so at 21 the answer is still A. A text with no
    // class before the position, or only "class " or "class Open" at 0, gives an empty name.
    const Case cases[] = {
        {"class A : B { x", 14, "A"},
        {"class A{} class Bee{ x", 21, "Bee"},
        {"class A{} class Bee{ x", 9, "A"},
        {"class  Spaced\n{ x", 15, "Spaced"},
        {"class A{} myclass B{ x", 21, "A"},
        {"x class A{", 0, ""},
        {"class ", 0, ""},
        {"class Open", 0, ""},
        {"", 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScriptTranslator::FindEnclosingClass(c.text, c.position), c.expected) << c.text;
}

TEST(TranslatorPasses, WordBoundaryBefore)
{
    // Position 0 counts as a boundary. Otherwise only a blank, tab, CR, LF or semicolon before the
    // position does; letters, underscore, { and ( do not.
    EXPECT_TRUE(ScriptTranslator::IsWordBoundaryBefore("persist", 0));
    for (const char* text : {" x", "\tx", "\rx", "\nx", ";x"})
        EXPECT_TRUE(ScriptTranslator::IsWordBoundaryBefore(text, 1)) << text;
    for (const char* text : {"ax", "{x", "_x", "(x"})
        EXPECT_FALSE(ScriptTranslator::IsWordBoundaryBefore(text, 1)) << text;
}

TEST(TranslatorPasses, FindIncludesQueuesNewNamesAndStopsAtAnUnclosedQuote)
{
    struct Case
    {
        const char* name;
        std::string text;
        std::vector<std::string> queued;
        std::string expectedLog;
    };
    // Names come out in sorted order with no repeats. A name is refused when it is empty,
    // absolute, holds a backslash, or has a part that starts with a dot; dots inside a part are
    // allowed. A quote with no closing quote before the text ends prints one error, and the names
    // queued before it are kept.
    const Case cases[] = {
        {"two includes", "#include \"b.cpp\"\n#include \"a.cpp\"\n", {"a.cpp", "b.cpp"}, ""},
        {"subfolder", "#include \"enemies/bat.cpp\"", {"enemies/bat.cpp"}, ""},
        {"repeated", "#include \"a.cpp\"\n#include \"a.cpp\"", {"a.cpp"}, ""},
        {"unclosed quote at the end",
         "#include \"a.cpp\"\n#include \"b.cpp\n#include <c.cpp>\n",
         {"a.cpp"},
         "Error finding includes\n"},
        // The quote pairs up across the line end; such a name is never a file to read.
        {"unclosed quote before another",
         "#include \"a.cpp\n#include \"b.cpp\"\n",
         {},
         "Refused include \"a.cpp\n#include \"\n"},
        {"no quote at all", "#include <x>\n", {}, "Error finding includes\n"},
        {"leaves the folder",
         "#include \"../secret.cpp\"\n#include \"ok.cpp\"",
         {"ok.cpp"},
         "Refused include \"../secret.cpp\"\n"},
        {"absolute", "#include \"/etc/passwd\"", {}, "Refused include \"/etc/passwd\"\n"},
        {"backslash", "#include \"sub\\a.cpp\"", {}, "Refused include \"sub\\a.cpp\"\n"},
        {"climbs out of a subfolder",
         "#include \"sub/../../a.cpp\"",
         {},
         "Refused include \"sub/../../a.cpp\"\n"},
        {"empty name", "#include \"\"", {}, "Refused include \"\"\n"},
        {"dots inside names", "#include \"wow...x/a..b.cpp\"", {"wow...x/a..b.cpp"}, ""},
        {"hidden folder", "#include \".git/config\"", {}, "Refused include \".git/config\"\n"},
        {"current folder", "#include \"./a.cpp\"", {}, "Refused include \"./a.cpp\"\n"},
    };
    for (const Case& c : cases)
    {
        ScriptTranslator translator;
        testing::internal::CaptureStderr();
        translator.FindIncludes(c.text);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.expectedLog) << c.name;
        std::vector<std::string> queued;
        // fileQueue pairs each name with a done flag. FindIncludes only queues names, so each flag
        // is still false.
        for (const auto& [file, done] : translator.fileQueue())
        {
            queued.push_back(file);
            EXPECT_FALSE(done) << c.name;
        }
        EXPECT_EQ(queued, c.queued) << c.name;
    }
}
} // namespace
