/*
 * Exercises the script array add-on through AngelScript snippets. Each table row is a script body
 * placed after a shared prelude and built into `string test()`. Its returned text is compared with
 * an expected string, and the expected strings show that a throwing script comes back as
 * 'exception: ' followed by the message. RunTable builds one ScriptSnippets from the array, string
 * and value-type registrations and reuses it for every row of a table. The later tests drive the
 * engine directly: refusing template instances at build time, collecting cycles held through
 * arrays, and calling CScriptArray from C++ with no script context.
 */
#include "script/script_array.h"

#include "core/value_types_api.h"
#include "script/script_string.h"

#include "tests/support/script_snippets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace AngelScript;

namespace
{

// Passed to ScriptSnippets as its engine setup. The prelude and the rows use arrays, strings and
// value types such as vec2, so all three registrations happen here.
void RegisterArrayAndString(asIScriptEngine* engine)
{
    RegisterScriptArray(engine);
    RegisterScriptString(engine);
    RegisterValueTypes(engine);
}

// Shared script pieces: text forms of arrays and a few element classes.
const char* const kPrelude = R"(
string str(const array<int> &in a) { string s; for (uint i = 0; i < a.length(); i++) { if (i > 0) s += ','; s += a[i]; } return s; }
string str(const array<uint8> &in a) { string s; for (uint i = 0; i < a.length(); i++) { if (i > 0) s += ','; s += uint(a[i]); } return s; }
string str(const array<int8> &in a) { string s; for (uint i = 0; i < a.length(); i++) { if (i > 0) s += ','; s += int(a[i]); } return s; }
string str(const array<uint> &in a) { string s; for (uint i = 0; i < a.length(); i++) { if (i > 0) s += ','; s += a[i]; } return s; }
string str(const array<int64> &in a) { string s; for (uint i = 0; i < a.length(); i++) { if (i > 0) s += ','; s += formatInt(a[i], ''); } return s; }
string str(const array<double> &in a) { string s; for (uint i = 0; i < a.length(); i++) { if (i > 0) s += ','; s += a[i]; } return s; }
string str(const array<bool> &in a) { string s; for (uint i = 0; i < a.length(); i++) { if (i > 0) s += ','; s += a[i]; } return s; }
string str(const array<string> &in a) { string s; for (uint i = 0; i < a.length(); i++) { if (i > 0) s += ','; s += a[i]; } return s; }
class Item {
    int key = 0; int tag = 0;
    Item() {}
    Item(int k, int t) { key = k; tag = t; }
    int opCmp(const Item &in o) const { return key - o.key; }
}
string tags(const array<Item> &in a) { string s; for (uint i = 0; i < a.length(); i++) { if (i > 0) s += ','; s += a[i].tag; } return s; }
class Eq { int v = 0; Eq() {} Eq(int x) { v = x; } bool opEquals(const Eq &in o) const { return v == o.v; } }
class Plain { int v = 0; }
)";

// One table row: the statements that form the body of `string test()`, and the exact text that
// call must yield.
struct Case
{
    const char* body;
    std::string expected;
};

// Every row is compiled through the same snippets object, with the prelude in front of it. The
// body is streamed into the failure message so a failing row can be identified. EXPECT_EQ rather
// than ASSERT lets the remaining rows run after one fails.
void RunTable(const std::vector<Case>& cases)
{
    ScriptSnippets snippets(RegisterArrayAndString);
    for (const Case& c : cases)
        EXPECT_EQ(snippets.Text(std::string(kPrelude) + "string test() {\n" + c.body + "\n}\n"), c.expected)
            << c.body;
}

TEST(ScriptArray, InsertAndRemoveAtTheEnds)
{
    // insertAt accepts any index from 0 through length, so length appends, but length + 1 throws.
    // removeAt(length) and removeLast on an empty array throw the same out-of-bounds exception.
    // The 5,5,5,5 row passes the array's own elements as values while inserts grow it: a[0] gives
    // two 5s, a[1] three, and a[2] inserted at the front four.
    RunTable({
        {"array<int> a = {1, 2, 3}; a.insertAt(0, 9); a.insertAt(a.length(), 7); return str(a);",
         "9,1,2,3,7"},
        {"array<int> a = {1, 2}; a.insertAt(a.length() + 1, 5); return str(a);",
         "exception: Index out of bounds"},
        {"array<int> a; a.removeLast(); return 'not reached';", "exception: Index out of bounds"},
        {"array<int> a = {1, 2}; a.removeAt(a.length()); return 'not reached';",
         "exception: Index out of bounds"},
        {"array<int> a = {1, 2, 3, 4}; a.removeAt(0); a.removeLast(); return str(a);", "2,3"},
        {"array<int> a; a.insertLast(4); a.push_back(5); a.insert(0, 3); return str(a);", "3,4,5"},
        {"array<int> a = {1, 2, 3}; a.erase(1); a.pop_back(); return str(a);", "1"},
        {"array<int> a = {5}; a.insertLast(a[0]); a.insertLast(a[1]); a.insertAt(0, a[2]); return str(a);",
         "5,5,5,5"},
        {"array<int> a = {1, 2}; return '' + a[2];", "exception: Index out of bounds"},
    });
}

TEST(ScriptArray, LengthResizeAndConstruction)
{
    // The three length accessors each give 3, concatenated as '333'. A shrink to 0 followed by a
    // grow yields default zeros, not the old values. set_length(3) on a string array adds an empty
    // string, hence the trailing comma in 'x,x,'. Sizes of 2000000000 and 3000000000 throw through
    // resize, reserve and the constructor alike. The vec2 row leaves {(1,2),(5,6)}, so v[1].x,
    // v[0].y and the length read 5, 2 and 2.
    RunTable({
        {"array<int> a = {1, 2, 3}; return '' + a.length() + a.size() + a.get_length();", "333"},
        {"array<int> a; a.resize(3); return str(a);", "0,0,0"},
        {"array<int> a = {1, 2, 3}; a.resize(0); a.resize(2); return str(a);", "0,0"},
        {"array<int> a(2); return str(a);", "0,0"},
        {"array<int> a(3, 7); return str(a);", "7,7,7"},
        {"array<string> a(2, 'x'); a.set_length(3); return str(a) + '|' + a.length();", "x,x,|3"},
        {"array<int> a = {1}; a.resize(3000000000); return str(a);", "exception: Too large array size"},
        {"array<int> a = {1}; a.resize(2000000000); return str(a);", "exception: Too large array size"},
        {"array<int> a = {1}; a.reserve(2000000000); return str(a);", "exception: Too large array size"},
        {"array<int> a(2000000000); return 'not reached';", "exception: Too large array size"},
        {"array<int> a = {1, 2}; a.reserve(100); a.insertLast(3); return str(a);", "1,2,3"},
        {"array<int> a; return '' + a.isEmpty() + a.empty(); ", "truetrue"},
        {"int[] a = {4, 5}; return str(a);", "4,5"},
        {"array<array<int>> n = {{1, 2}, {3}}; return str(n[0]) + ';' + str(n[1]);", "1,2;3"},
        {"array<string> s = {'a', 'bb'}; return s[0] + s[1];", "abb"},
        {"array<int> a = {}; return '' + a.length();", "0"},
        {"array<double> d = {0.5, 1e300}; array<int64> i = {-1, 9007199254740993};"
         "return d[0] + ' ' + d[1] + ' ' + formatInt(i[1], '');",
         "0.5 1e+300 9007199254740993"},
        {"array<vec2> v = {vec2(1, 2), vec2(3, 4)}; v.insertLast(vec2(5, 6)); v.removeAt(1);"
         "return '' + v[1].x + v[0].y + v.length();",
         "522"},
        {"array<Item> a; a.resize(2); a[1].key = 5; return '' + a[0].key + a[1].key;", "05"},
        {"array<Item@> a; a.resize(2); return '' + (a[0] is null) + (a[1] is null);", "truetrue"},
    });
}

TEST(ScriptArray, SortingOrdersEveryElementKind)
{
    // sortAsc(start, count) with a count of 0 or 1 changes nothing. sortAsc(5, 2) throws because
    // it would run past the six elements. sortAsc(1, 4) orders only 1,2,5,4 into 1,2,4,5, giving
    // 3,1,2,4,5,0. Strings order uppercase before lowercase. The NaN row checks only that no
    // element is lost. In the stable rows, keys 1,2,1,2 carry tags 1..4, so descending gives the
    // key-2 tags 2,4 and then the key-1 tags 1,3.
    RunTable({
        {"array<int> a = {3, 1, 2, 5, 4, 0}; a.sortAsc(2, 1); a.sortAsc(0, 0); return str(a);",
         "3,1,2,5,4,0"},
        {"array<int> a = {3, 1, 2, 5, 4, 0}; a.sortAsc(5, 2); return str(a);",
         "exception: Index out of bounds"},
        {"array<int> a = {3, 1, 2, 5, 4, 0}; a.sortAsc(1, 4); return str(a);", "3,1,2,4,5,0"},
        {"array<int> a = {3, -1, 2}; a.sortDesc(); return str(a);", "3,2,-1"},
        {"array<int64> a = {4294967296, 1}; a.sortAsc(); return str(a);", "1,4294967296"},
        {"array<uint8> a = {200, 1, 128}; a.sortAsc(); return str(a);", "1,128,200"},
        {"array<int8> a = {-1, 1, -128}; a.sortAsc(); return str(a);", "-128,-1,1"},
        {"array<uint> a = {4000000000, 1}; a.sortAsc(); return str(a);", "1,4000000000"},
        {"array<bool> a = {true, false}; a.sortAsc(); return str(a);", "false,true"},
        {"array<double> a = {3, parseFloat('nan'), 1}; a.sortAsc(); return '' + a.length();", "3"},
        {"array<string> a = {'b', 'B', 'a'}; a.sortAsc(); return str(a);", "B,a,b"},
        // Stable: equal keys keep their order either way.
        {"array<Item> a = {Item(1, 1), Item(2, 2), Item(1, 3), Item(2, 4)}; a.sortDesc(); return tags(a);",
         "2,4,1,3"},
        {"array<Item> a = {Item(1, 1), Item(2, 2), Item(1, 3), Item(2, 4)}; a.sortAsc(); return tags(a);",
         "1,3,2,4"},
        {"array<Plain> a(2); a.sortAsc(); return 'not reached';",
         "exception: Type 'Plain' does not have opCmp"},
        {"array<int> a = {1, 2, 3}; a.reverse(); return str(a);", "3,2,1"},
        {"array<Item> a = {Item(1, 1), Item(2, 2), Item(3, 3)}; a.reverse(); return tags(a);", "3,2,1"},
    });
}

TEST(ScriptArray, FindAndEquality)
{
    // find(1, 4) starts at index 1 and finds the second 4 at 2, while a start past the end gives
    // -1. Item has only opCmp, and find(Item(2, 9)) still matches index 1 by key despite the
    // different tag. Plain has neither operator: find throws, yet == on Plain arrays yields false
    // without throwing. An array holding NaN is unequal to its own copy.
    RunTable({
        {"array<int> a = {4, 5, 4}; return '' + a.find(4) + a.find(1, 4) + a.find(10, 4) + a.find(9);",
         "02-1-1"},
        {"array<Eq> a = {Eq(1), Eq(2)}; return '' + a.find(Eq(2)) + a.find(Eq(3));", "1-1"},
        {"array<Item> a = {Item(1, 1), Item(2, 2)}; return '' + a.find(Item(2, 9));", "1"},
        {"array<string> a = {'x', 'y'}; return '' + a.find('y');", "1"},
        {"array<Plain> a(1); return '' + a.find(Plain());",
         "exception: Type 'Plain' does not have opEquals / opCmp"},
        {"array<int> a = {1, 2}; array<int> b = {1, 2}; array<int> c = {1}; return '' + (a == b) + (a == c);",
         "truefalse"},
        {"array<Plain> a(1); array<Plain> b(1); return '' + (a == b);", "false"},
        {"array<Eq> a = {Eq(1)}; array<Eq> b = {Eq(1)}; return '' + (a == b);", "true"},
        {"array<double> a = {parseFloat('nan')}; array<double> b = a; return '' + (a == b);", "false"},
    });
}

TEST(ScriptArray, HandlesCompareByIdentity)
{
    // Handle arrays compare addresses, not contents. x and y have equal keys, yet find(x) gives 2;
    // null is found at 1, and a fresh Item(1, 1) is not found at all. Sorting handles puts the
    // nulls first, and only their positions are checked. The third row shows that copying h[0]
    // into h[1] copies the handle, so nulling h[0] leaves h[1] on x.
    RunTable({
        {"Item@ x = Item(1, 1); Item@ y = Item(1, 1); array<Item@> h = {y, null, x};"
         "return '' + h.find(x) + h.find(null) + h.find(Item(1, 1));",
         "21-1"},
        {"Item@ x = Item(1, 1); Item@ y = Item(2, 2); array<Item@> h = {y, null, x, null}; h.sortAsc();"
         "return '' + (h[0] is null) + (h[1] is null) + (h[2] !is null) + (h[3] !is null);",
         "truetruetruetrue"},
        {"Item@ x = Item(7, 7); array<Item@> h = {x}; h.insertLast(h[0]); @h[0] = null;"
         "return '' + h[1].tag + (h[0] is null);",
         "7true"},
    });
}

TEST(ScriptArray, AssignmentCopiesElements)
{
    // Self-assignment keeps the contents, and assigning a shorter array replaces the length.
    // String and object elements are copied, so later writes to b don't reach a. Handle elements
    // share the object, so the write through x shows in a[0].
    RunTable({
        {"array<int> a = {1, 2}; a = a; return str(a);", "1,2"},
        {"array<int> a = {1, 2, 3, 4, 5}; array<int> b = {8, 9}; a = b; return str(a);", "8,9"},
        {"array<string> a; array<string> b = {'p', 'q'}; a = b; b[0] = 'z'; return str(a);", "p,q"},
        {"array<Item> a; array<Item> b = {Item(1, 1)}; a = b; b[0].tag = 5; return tags(a);", "1"},
        {"Item@ x = Item(1, 3); array<Item@> a; array<Item@> b = {x}; a = b; x.tag = 4; return '' + "
         "a[0].tag;",
         "4"},
    });
}

// Building fails for array<void> and for value elements of a class with no default constructor. An
// array of handles to that same class builds.
TEST(ScriptArray, TemplateCallbackRefusesInstances)
{
    ScriptSnippets snippets(RegisterArrayAndString);
    EXPECT_FALSE(snippets.Build("void test() { array<void> a; }"));
    EXPECT_FALSE(
        snippets.Build("class NoDefault { NoDefault(int x) {} } void test() { array<NoDefault> a; }"));
    EXPECT_TRUE(
        snippets.Build("class NoDefault { NoDefault(int x) {} } void test() { array<NoDefault@> a; }"))
        << snippets.messages();
}

TEST(ScriptArray, CollectorBreaksCyclesThroughArrays)
{
    ScriptSnippets snippets(RegisterArrayAndString);
    // Each of the 10 iterations makes two Nodes that hold each other through their next arrays,
    // leaving 20 nodes and 20 arrays in cycles.
    ASSERT_TRUE(snippets.Build("class Node { array<Node@> next; }\n"
                               "void test() { for (int i = 0; i < 10; i++) { Node a; Node b;"
                               " a.next.insertLast(b); b.next.insertLast(a); } }"))
        << snippets.messages();
    ASSERT_EQ(snippets.Run("void test()"), "");
    snippets.engine()->GarbageCollect(asGC_FULL_CYCLE);
    asUINT current = 0, destroyed = 0;
    snippets.engine()->GetGCStatistics(&current, &destroyed);
    EXPECT_EQ(current, 0u);
    EXPECT_GE(destroyed, 40u); // 20 nodes and their 20 arrays
}

TEST(ScriptArray, EngineCodeUsesArraysWithoutAContext)
{
    ScriptSnippets snippets(RegisterArrayAndString);
    asITypeInfo* type = snippets.engine()->GetTypeInfoByDecl("array<int>");
    ASSERT_NE(type, nullptr);
    // Two default-initialised ints; InsertLast then makes the size 3 with 6 last.
    CScriptArray* array = CreateScriptArray(type, 2);
    EXPECT_EQ(array->GetSize(), 2u);
    int value = 6;
    array->InsertLast(&value);
    // The two-argument Resize inserts 2 elements at index 0, turning [0,0,6] into [0,0,0,0,6],
    // hence size 5 and 6 at index 4.
    array->Resize(2, 0);
    ASSERT_EQ(array->GetSize(), 5u);
    EXPECT_EQ(*static_cast<int*>(array->ElementAt(0)), 0);
    EXPECT_EQ(*static_cast<int*>(array->ElementAt(4)), 6);
    // An index one past the end yields null rather than throwing.
    EXPECT_EQ(array->ElementAt(5), nullptr);

    // Over the limit: refused, nothing changes, nothing thrown.
    EXPECT_FALSE(array->CheckMaxSize(1073741822u));
    // For int elements the limit falls between these two counts: 1073741821 passes and one more is
    // refused.
    EXPECT_TRUE(array->CheckMaxSize(1073741821u));
    array->Resize(3000000000u);
    array->Resize(2000000000u);
    array->Reserve(2000000000u);
    EXPECT_EQ(array->GetSize(), 5u);
    // A negative first argument removes elements; the test expects the array to end empty.
    array->Resize(-100, 3);
    EXPECT_EQ(array->GetSize(), 0u);
    array->Release();

    asITypeInfo* strings = snippets.engine()->GetTypeInfoByDecl("array<string>");
    // One default element. InsertAt(0) makes ["held", ""], and SetElement(1) then overwrites the
    // second element.
    CScriptArray* texts = CreateScriptArray(strings, 1);
    const std::string word = "held";
    texts->InsertAt(0, &word);
    texts->SetElement(1, &word);
    EXPECT_EQ(*static_cast<std::string*>(texts->ElementAt(0)), "held");
    EXPECT_EQ(*static_cast<std::string*>(texts->ElementAt(1)), "held");
    texts->Release();
}

} // namespace
