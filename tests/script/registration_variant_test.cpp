/*
 * Checks the two registration variants of the script array and string types against each other.
 * Parameterised tests compile the same snippets under Native and Portable and expect the same
 * text, the same cycle collection and the same file type. Two plain tests show the difference
 * between the variants: statements using anything outside the portable set compile only under
 * Native, and the portable types' method lists match a fixed list exactly, while their behaviours
 * and factories equal the native ones.
 */
#include "script/registration_variant.h"

#include "script/script_array.h"
#include "script/script_string.h"

#include "tests/support/script_test_engine.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

using namespace AngelScript;
using testing::HasSubstr;

namespace
{

// Passed by name, not called, as the function ScriptTestEngine uses to choose which variant to
// register.
RegistrationVariant Native()
{
    return RegistrationVariant::Native;
}
RegistrationVariant Portable()
{
    return RegistrationVariant::Portable;
}

// Gives the instantiated tests readable suffixes; any value other than Native is named Portable.
std::string VariantName(const testing::TestParamInfo<RegistrationVariant>& info)
{
    return info.param == RegistrationVariant::Native ? "Native" : "Portable";
}

// Shared script prefix: Obj for copying and handle cases, and Node, whose handle array lets two
// nodes hold each other. The destroyed counter shows when the collector frees them.
const char* const kPrelude = R"(
class Obj { int v = 0; Obj() {} Obj(int x) { v = x; } }
int destroyed = 0;
class Node { array<Node@> links; ~Node() { destroyed++; } }
void cycle() { Node a; Node b; a.links.insertLast(b); b.links.insertLast(a); }
int destroyedCount() { return destroyed; }
)";

class RegistrationVariantTest : public testing::TestWithParam<RegistrationVariant>
{
protected:
    // Chooses the variant function from the test parameter, so one fixture serves both
    // instantiations.
    ScriptTestEngine scripts_{{}, GetParam() == RegistrationVariant::Native ? Native : Portable};
};

// Each snippet uses only what both sets hold, so both must give the same text.
TEST_P(RegistrationVariantTest, ArraysAndStringsBehaveAlikeInBothSets)
{
    // Each body runs as string test() after the prelude; script exceptions are expected back as
    // the text "exception: " plus the message.
    const struct
    {
        const char* body;
        const char* expected;
    } cases[] = {
        // Array values, construction and length.
        {"array<int> a = {1, 2, 3}; a.insertAt(1, 9); a.removeAt(0); a.insertLast(4);"
         "return '' + a[0] + a[1] + a[2] + a[3] + '|' + a.length() + a.get_length();",
         "9234|44"},
        {"array<int> a(2); array<string> b(2, 'x'); array<int> c; int[] d = {5};"
         "return '' + a.length() + b[1] + c.length() + d[0];",
         "2x05"},
        {"array<int> a = {1, 2, 3}; a.resize(1); a.set_length(2); a[1] = 5; return '' + a[0] + a[1] + "
         "a.length();",
         "152"},
        {"const array<int> a = {4, 5}; return '' + a[1];", "5"},
        // Copies are deep; assignment copies elements, objects included.
        {"array<int> a = {1, 2}; array<int> b = a; b[0] = 7; array<string> c = {'p'}; array<string> d;"
         "d = c; d[0] += 'q'; return '' + a[0] + b[0] + c[0] + d[0];",
         "17ppq"},
        {"array<Obj> a(2); a[1].v = 3; array<Obj> b; b = a; b[1].v = 4; return '' + a[1].v + b[1].v + "
         "b.length();",
         "342"},
        // Handles of script objects share the object; null is allowed.
        {"Obj o(3); array<Obj@> a = {o, null}; a.insertLast(a[0]); a[0].v = 5;"
         "return '' + o.v + (a[1] is null) + (a[2] is o);",
         "5truetrue"},
        {"array<array<int>@> n = {{1, 2}, {3}}; n[1].insertLast(4); return '' + n[0][1] + n[1][1];", "24"},
        // Bad indexes and sizes.
        {"array<int> a = {1}; return '' + a[1];", "exception: Index out of bounds"},
        {"array<int> a; a.removeAt(0); return 'not reached';", "exception: Index out of bounds"},
        {"array<int> a; a.insertAt(1, 2); return 'not reached';", "exception: Index out of bounds"},
        {"array<int> a = {1}; a.resize(3000000000); return 'not reached';",
         "exception: Too large array size"},
        // String values, copies and the number operators.
        {"string s = 'ab'; s += 'c'; s += 1.5; s += 2; s += uint(3); s += true; return s;", "abc1.523true"},
        {"string s = 'x'; return (1.5 + s) + (s + 2) + (false + s) + (s + uint(7)) + (-1 + s) + (s + 0.25);",
         "1.5xx2falsexx7-1xx0.25"},
        {"string s; s = uint(4000000000); string t; t = -2; string u; u = 0.5; string v; v = true; return s "
         "+ t + "
         "u + v;",
         "4000000000-20.5true"},
        {"string a = 'p'; string b = a; b += 'q'; string c; c = b; c += 'r'; return a + b + c;", "ppqpqr"},
        {"string s = 'abcabc'; return s.substr(1, 2) + '|' + s.substr(4) + '|' + s.findFirst('c') + '|'"
         "+ s.findFirst('c', 3) + '|' + s.find('x') + '|' + s.length();",
         "bc|bc|2|5|-1|6"},
        {"string s = 'ab'; return '' + (s == 'ab') + (s < 'abc') + (s > 'B') + s.opCmp('ab');",
         "truetruetrue0"},
        {"string s = 'abc'; s[0] = 65; s.resize(4); const string t = s; return '' + t[0] + t[3] + "
         "s.length();",
         "6504"},
        {"string s = 'ab'; return '' + s[2];", "exception: Out of range"},
    };
    // Streams the body on failure so the failing case is named.
    for (const auto& c : cases)
        EXPECT_EQ(scripts_.Text(std::string(kPrelude) + "string test() {\n" + c.body + "\n}\n"), c.expected)
            << c.body;
}

TEST_P(RegistrationVariantTest, TheCollectorBreaksCyclesThroughArrays)
{
    // Both nodes are created and dropped inside cycle, so after it returns only the reference
    // cycle keeps them.
    ASSERT_TRUE(scripts_.Compile(kPrelude)) << scripts_.messages();
    ASSERT_EQ(scripts_.Run("void cycle()"), "");
    ASSERT_EQ(scripts_.Run("int destroyedCount()"), "");
    // ReturnedInt reads the result of the last Run, here the counter.
    EXPECT_EQ(scripts_.ReturnedInt(), 0) << "each node still holds the other";

    // A full cycle detects the cycle through the arrays and destroys both nodes, bringing the
    // counter to 2.
    scripts_.engine()->GarbageCollect(asGC_FULL_CYCLE);
    ASSERT_EQ(scripts_.Run("int destroyedCount()"), "");
    EXPECT_EQ(scripts_.ReturnedInt(), 2);
}

TEST_P(RegistrationVariantTest, TheFileTypeWritesAndReadsBack)
{
    // The process id in the name keeps parallel runs of the two variants from sharing a file.
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("ravelwick-variant-" + std::to_string(::getpid()) + ".txt");
    const std::string text = scripts_.Text(
        "string test() { file f; f.open('" + path.string() +
        "', 'w'); f.writeString('one\\ntwo'); f.close();"
        "f.open('" +
        path.string() + "', 'r'); string s = f.readLine() + '|' + f.getSize(); f.close(); return s; }");
    // Removed before the check, so a failing expectation still leaves no file behind.
    std::filesystem::remove(path);
    // readLine keeps the newline, and getSize counts the 7 bytes of "one", newline and "two".
    EXPECT_EQ(text, "one\n|7");
}

// Runs every TEST_P above once per variant.
INSTANTIATE_TEST_SUITE_P(BothSets, RegistrationVariantTest,
                         testing::Values(RegistrationVariant::Native, RegistrationVariant::Portable),
                         VariantName);

// What the portable set leaves out is unknown to the compiler there, and present in the native set.
TEST(RegistrationVariant, MembersOutsideThePortableSetDoNotBuildThere)
{
    ScriptTestEngine native({}, Native);
    ScriptTestEngine portable({}, Portable);
    const struct
    {
        const char* statement;
        const char* message;
    } cases[] = {
        {"array<int> a; a.sortAsc();", "No matching symbol 'sortAsc'"},
        {"array<int> a; a.find(1);", "No matching symbol 'find'"},
        {"array<int> a; a.removeLast();", "No matching symbol 'removeLast'"},
        {"array<int> a; a.reserve(4);", "No matching symbol 'reserve'"},
        {"array<int> a; bool e = a.isEmpty();", "No matching symbol 'isEmpty'"},
        {"array<int> a; a.push_back(1);", "No matching symbol 'push_back'"},
        {"array<int> a, b; bool e = a == b;",
         "No matching operator that takes the types 'int[]&' and 'int[]&' found"},
        {"string s; uint n = s.size();", "No matching symbol 'size'"},
        {"string s; int i = s.findLast('a');", "No matching symbol 'findLast'"},
        {"string s; bool e = s.empty();", "No matching symbol 'empty'"},
        {"string s = formatInt(1, '');", "No matching symbol 'formatInt'"},
        {"double d = parseFloat('1');", "No matching symbol 'parseFloat'"},
    };
    for (const auto& c : cases)
    {
        const std::string source = std::string("void test() { ") + c.statement + " }";
        EXPECT_TRUE(native.Compile(source)) << c.statement << "\n" << native.messages();
        EXPECT_FALSE(portable.Compile(source)) << c.statement;
        EXPECT_THAT(portable.messages(), HasSubstr(c.message)) << c.statement;
    }
}

// Registers both types of the native set on a bare engine for ScriptSnippets.
void RegisterNativeContainers(asIScriptEngine* engine)
{
    RegisterScriptArray(engine, RegistrationVariant::Native);
    RegisterScriptString(engine, RegistrationVariant::Native);
}
// The same for the portable set, so the two engines differ only in the variant.
void RegisterPortableContainers(asIScriptEngine* engine)
{
    RegisterScriptArray(engine, RegistrationVariant::Portable);
    RegisterScriptString(engine, RegistrationVariant::Portable);
}

// The portable set holds exactly the operations it names, with the native set's declarations.
TEST(RegistrationVariant, ThePortableSetHoldsItsOwnMembersOnly)
{
    ScriptSnippets native(RegisterNativeContainers);
    ScriptSnippets portable(RegisterPortableContainers);
    // Any registration error would make the method comparisons below meaningless, so both logs
    // must be empty.
    ASSERT_EQ(native.registrationMessages() + portable.registrationMessages(), "");
    const std::vector<std::string> arrayMethods = {
        "T& opIndex(uint)",
        "const T& opIndex(uint) const",
        "T[]& opAssign(const T[]&in)",
        "void insertAt(uint, const T&in)",
        "void removeAt(uint)",
        "void insertLast(const T&in)",
        "uint length() const",
        "void resize(uint)",
        "uint get_length() const",
        "void set_length(uint)",
    };
    const std::vector<std::string> stringMethods = {
        "string& opAssign(const string&in)",
        "string& opAddAssign(const string&in)",
        "bool opEquals(const string&in) const",
        "int opCmp(const string&in) const",
        "string opAdd(const string&in) const",
        "uint length() const",
        "void resize(uint)",
        "uint8& opIndex(uint)",
        "const uint8& opIndex(uint) const",
        "string& opAssign(double)",
        "string& opAddAssign(double)",
        "string opAdd(double) const",
        "string opAdd_r(double) const",
        "string& opAssign(int)",
        "string& opAddAssign(int)",
        "string opAdd(int) const",
        "string opAdd_r(int) const",
        "string& opAssign(uint)",
        "string& opAddAssign(uint)",
        "string opAdd(uint) const",
        "string opAdd_r(uint) const",
        "string& opAssign(bool)",
        "string& opAddAssign(bool)",
        "string opAdd(bool) const",
        "string opAdd_r(bool) const",
        "string substr(uint start = 0, int count = - 1) const",
        "int findFirst(const string&in, uint start = 0) const",
        "int find(const string&in, uint start = 0) const",
    };
    // Lists each method's declaration without the type name or namespace but with parameter names,
    // which is why defaults such as "uint start = 0" appear in the expected lists.
    const auto methods = [](asITypeInfo* type)
    {
        std::vector<std::string> declarations;
        for (asUINT i = 0; i < type->GetMethodCount(); ++i)
            declarations.push_back(type->GetMethodByIndex(i)->GetDeclaration(false, false, true));
        return declarations;
    };
    asITypeInfo* portableArray = portable.engine()->GetTypeInfoByName("array");
    asITypeInfo* portableString = portable.engine()->GetTypeInfoByName("string");
    // Unordered, but exact: any extra or missing method in the portable set fails.
    EXPECT_THAT(methods(portableArray), testing::UnorderedElementsAreArray(arrayMethods));
    EXPECT_THAT(methods(portableString), testing::UnorderedElementsAreArray(stringMethods));
    // The native set may hold more, but must include every portable declaration word for word.
    EXPECT_THAT(methods(native.engine()->GetTypeInfoByName("array")), testing::IsSupersetOf(arrayMethods));
    EXPECT_THAT(methods(native.engine()->GetTypeInfoByName("string")), testing::IsSupersetOf(stringMethods));

    // Behaviours: the template callback, addref, release and the five of the collector; the three
    // factories and the list factory. The string has its two constructors and its destructor.
    const auto behaviours = [](asITypeInfo* type)
    {
        std::vector<std::string> found;
        for (asUINT i = 0; i < type->GetBehaviourCount(); ++i)
        {
            asEBehaviours behaviour;
            asIScriptFunction* function = type->GetBehaviourByIndex(i, &behaviour);
            // Pairs the behaviour's enum number with its declaration, so a behaviour registered
            // under another kind does not match.
            found.push_back(std::to_string(behaviour) + " " + function->GetDeclaration(false));
        }
        for (asUINT i = 0; i < type->GetFactoryCount(); ++i)
            found.push_back(std::string("factory ") + type->GetFactoryByIndex(i)->GetDeclaration(false));
        return found;
    };
    // Compared as ordered vectors, so the portable set must register these in the same order as
    // the native one.
    EXPECT_EQ(behaviours(portableArray), behaviours(native.engine()->GetTypeInfoByName("array")));
    EXPECT_EQ(behaviours(portableString), behaviours(native.engine()->GetTypeInfoByName("string")));
    // Collects the names of every global function on the portable engine.
    std::vector<std::string> globals;
    for (asUINT i = 0; i < portable.engine()->GetGlobalFunctionCount(); ++i)
        globals.push_back(portable.engine()->GetGlobalFunctionByIndex(i)->GetName());
    // The portable set must register none of these helpers.
    for (const char* global : {"formatInt", "formatFloat", "parseInt", "parseFloat"})
        EXPECT_THAT(globals, testing::Not(testing::Contains(global)));
}

} // namespace
