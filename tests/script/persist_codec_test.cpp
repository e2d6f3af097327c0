/*
 * Tests the codec that writes the persist-marked members of a script global to a bit stream behind
 * a file header, and reads them back. Most tests follow one order: build a script host from
 * source, run a script function to set values, encode, reset or rebuild the host, decode, then
 * compare what a script function shows. Some tests write records straight into a qoBitStream and
 * hand it to ReadPersistObject with no header. Log output is captured from stderr and compared
 * exactly. Each test gets its own folder, working directory and data home from PersistTestFolder.
 */
#include "script/persist_codec.h"

#include "core/bit_stream.h"
#include "script/persist_files.h"
#include "tests/script/persist_test_host.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using testing::HasSubstr;

namespace
{
// Renders each byte as two lowercase hex digits separated by single spaces, so golden files read
// as text in failure output. An empty input gives an empty string; otherwise the one trailing
// space is dropped.
std::string Hex(const std::string& bytes)
{
    std::string text;
    // Four chars hold two digits, the space and snprintf's terminator.
    char piece[4];
    for (unsigned char byte : bytes)
    {
        std::snprintf(piece, sizeof piece, "%02x ", byte);
        text += piece;
    }
    // Guard needed because pop_back on an empty string is undefined.
    if (!text.empty())
    {
        text.pop_back();
    }
    return text;
}

// Four persisted members of different kinds plus an unpersisted one, so a round trip can show that
// only persist members are restored.
constexpr const char* kMixedSource = R"(
class Mixed
{
    persist string name;
    persist bool flag;
    persist float speed;
    persist int count;
    int unsaved;
}
Mixed config_persist;

void set_values()
{
    config_persist.name = "Hi";
    config_persist.flag = true;
    config_persist.speed = 2.5f;
    config_persist.count = -7;
    config_persist.unsaved = 99;
}
void clear_values()
{
    config_persist.name = "";
    config_persist.flag = false;
    config_persist.speed = 0;
    config_persist.count = 0;
    config_persist.unsaved = 0;
}
string show()
{
    return config_persist.name + "|" + config_persist.flag + "|" + config_persist.speed + "|" +
           config_persist.count + "|" + config_persist.unsaved;
}
)";

// The file of the object above, worked out bit by bit: magic, version 1, size 48, then the members in
// byte order of their names (count, flag, name, speed) and the end tag, filled to a whole byte.
constexpr const char* kMixedGolden =
    "56 58 5f 43 46 47 01 00 30 00 00 00 52 9c 73 2e e3 f9 ff ff ff 41 a8 70 b9 2e 42 2e e3 54 00 00 29 8d "
    "8a 9b 4e 53 94 00 00 00 00 00 00 00 08 00";

// Fixture whose only job is the per-test folder, which every host it builds shares.
class PersistCodec : public testing::Test
{
protected:
    // Constructed before each test and destroyed after, restoring the data-home variable and the
    // working directory.
    PersistTestFolder folder_;
};

TEST_F(PersistCodec, WritesTheGoldenBytesOfAMixedObjectAndReadsThemBack)
{
    auto host = folder_.Host(kMixedSource);
    // Values must be set before the context is made and encoded, since encoding reads the live
    // global.
    host->RunFunction("void set_values()");
    const PersistContext context = MakePersistContext(*host);
    // The host keeps running, so the same context is reused to decode into the same object.
    const std::string bytes = EncodePersistFile(context, PersistFileKind::Config);
    EXPECT_EQ(Hex(bytes), kMixedGolden);

    // Clears every member first so the later check proves each value came from the bytes and not
    // from what was left behind.
    host->RunFunction("void clear_values()");
    DecodePersistFile(context, PersistFileKind::Config, bytes.data(), bytes.size());
    // The last field stays 0 because unsaved is not persisted and was cleared before loading.
    EXPECT_EQ(PersistTestFolder::CallString(*host, "show"), "Hi|true|2.5|-7|0");
}

TEST_F(PersistCodec, AnObjectWithNoPersistedMembersIsJustTheEndTag)
{
    // Only a plain member, so the object writes no records at all.
    auto host = folder_.Host("class Empty { int x; }\nEmpty fog_presets;\n");
    const std::string bytes = EncodePersistFile(MakePersistContext(*host), PersistFileKind::FogPresets);
    // 48 + 16 + 32 + 4 bits, filled to 13 bytes, with 13 in the size field.
    EXPECT_EQ(Hex(bytes), "56 58 5f 46 4f 47 01 00 0d 00 00 00 00");
}

// Each case writes one member with one declaration and reads it into a member of the same name declared
// another way.
struct Conversion
{
    // Used as the member name in both scripts and as the key in show_one.
    const char* name;
    const char* written;  // declaration in the writing scripts
    const char* value;    // its value there
    const char* read;     // declaration in the reading scripts
    const char* initial;  // its value before loading
    const char* expected; // as the reading scripts show it afterwards
};

// Rows where the stored kind does not fit the reader keep the reader's initial value. Rows that
// convert follow C++-like rules: uint 4294967295 printed as float gives 4.29497e+09, int -1 read
// as uint wraps to 4294967295, and an array read into an int keeps its last element, 3. A scalar
// read into an array leaves the array untouched.
const Conversion kConversions[] = {
    {"f_same", "float", "2.5f", "float", "0", "2.5"},
    {"f_from_int", "int", "-7", "float", "0", "-7"},
    {"f_from_uint", "uint", "4294967295", "float", "0", "4.29497e+09"},
    {"i_from_bool", "bool", "true", "int", "5", "1"},
    {"b_from_int", "int", "5", "bool", "false", "true"},
    {"b_from_uint_zero", "uint", "0", "bool", "true", "false"},
    {"u_from_int", "int", "-1", "uint", "0", "4294967295"},
    {"i_from_float", "float", "3.5f", "int", "11", "11"},     // not converted: kept
    {"i_from_string", "string", "\"12\"", "int", "11", "11"}, // not converted: kept
    {"s_from_int", "int", "12", "string", "\"x\"", "x"},      // not converted: kept
    {"v_same", "vec2", "vec2_of(1.5f, -2.25f)", "vec2", "vec2_of(0, 0)", "1.5,-2.25"},
    {"v_from_float", "float", "1", "vec2", "vec2_of(3, 4)", "3,4"},
    {"last_of_array", "array<int>", "{1, 2, 3}", "int", "0", "3"},
    {"scalar_into_array", "int", "7", "array<int>", "{4, 5}", "4 5"},
    {"array_shrinks", "array<int>", "{1, 2, 3}", "array<int>", "{9, 9, 9, 9, 9}", "1 2 3"},
    {"array_converts", "array<int>", "{-1, 2}", "array<float>", "{}", "-1 2"},
    {"strings", "array<string>", "{\"a\", \"bc\"}", "array<string>", "{}", "a bc"},
    {"bools", "array<bool>", "{true, false, true}", "array<bool>", "{}", "true false true"},
    {"empty_array", "array<uint>", "{}", "array<uint>", "{8}", ""},
};

// Builds one script for either side of the conversion test. It has text overloads that print every
// kind as the table expects, the Converted class with one persisted member per row, and show_one,
// which picks a member's text by row name. Passing true gives the written declarations and values;
// false gives the reading declarations and initial values.
std::string ConversionSource(bool writing)
{
    // The array overloads join elements with single spaces, which is why array rows expect text
    // like "4 5" and an empty array expects "".
    std::string source =
        "vec2 vec2_of(float x, float y) { vec2 v; v.x = x; v.y = y; return v; }\n"
        "string text(float v) { return \"\" + v; }\nstring text(int v) { return \"\" + v; }\n"
        "string text(uint v) { return \"\" + v; }\nstring text(bool v) { return \"\" + v; }\n"
        "string text(const string &in v) { return v; }\n"
        "string text(vec2 v) { return v.x + \",\" + v.y; }\n"
        "string text(const int[] &in v) { string t; for (uint i = 0; i < v.length(); i++) "
        "t += (i > 0 ? \" \" : \"\") + v[i]; return t; }\n"
        "string text(const uint[] &in v) { string t; for (uint i = 0; i < v.length(); i++) "
        "t += (i > 0 ? \" \" : \"\") + v[i]; return t; }\n"
        "string text(const float[] &in v) { string t; for (uint i = 0; i < v.length(); i++) "
        "t += (i > 0 ? \" \" : \"\") + v[i]; return t; }\n"
        "string text(const bool[] &in v) { string t; for (uint i = 0; i < v.length(); i++) "
        "t += (i > 0 ? \" \" : \"\") + v[i]; return t; }\n"
        "string text(const string[] &in v) { string t; for (uint i = 0; i < v.length(); i++) "
        "t += (i > 0 ? \" \" : \"\") + v[i]; return t; }\n"
        "class Converted\n{\n";
    // Values as member initialisers, so arrays can take initialisation lists.
    for (const Conversion& c : kConversions)
    {
        source += std::string("    persist ") + (writing ? c.written : c.read) + " " + c.name + " = " +
                  (writing ? c.value : c.initial) + ";\n";
    }
    source += "}\nConverted config_persist;\n";
    source += "string show_one(const string &in which)\n{\n";
    // One if per row, so show_one answers every row name and gives "?" for anything else.
    for (const Conversion& c : kConversions)
    {
        source +=
            std::string("    if (which == \"") + c.name + "\") return text(config_persist." + c.name + ");\n";
    }
    source += "    return \"?\";\n}\n";
    return source;
}

// Writes every row's member with one declaration and reads it into a differently declared member,
// then checks each member's text in the table's order.
TEST_F(PersistCodec, StoredKindsConvertIntoTheMembersTheyAreReadInto)
{
    std::string bytes;
    {
        // The writer lives only inside this block, so only one host exists at a time and the bytes
        // outlive it.
        auto writer = folder_.Host(ConversionSource(true));
        bytes = EncodePersistFile(MakePersistContext(*writer), PersistFileKind::Config);
        // An empty result would mean the encoder refused the whole object, leaving nothing to
        // test.
        ASSERT_FALSE(bytes.empty());
    }
    auto reader = folder_.Host(ConversionSource(false));
    DecodePersistFile(MakePersistContext(*reader), PersistFileKind::Config, bytes.data(), bytes.size());

    // Builds show_all, which concatenates show_one for every row with a newline after each, so one
    // call checks all rows.
    std::string source = "string show_all()\n{\n    return \"\"";
    for (const Conversion& c : kConversions)
    {
        source += std::string(" + show_one(\"") + c.name + "\") + \"\\n\"";
    }
    source += ";\n}\n";
    AngelScript::asIScriptModule* module = reader->GetModule();
    AngelScript::asIScriptFunction* function = nullptr;
    // With compile flags 0 the function is compiled against the module but not added to it, so it
    // must be released by hand afterwards.
    ASSERT_GE(module->CompileFunction("show_all", source.c_str(), 0, 0, &function), 0);
    AngelScript::asIScriptContext* context = reader->GetEngine()->CreateContext();
    ASSERT_GE(context->Prepare(function), 0);
    ASSERT_EQ(context->Execute(), AngelScript::asEXECUTION_FINISHED);
    // Copied out before the context is released, because the returned object belongs to the
    // context.
    const std::string shown = *static_cast<const std::string*>(context->GetReturnObject());
    context->Release();
    function->Release();

    // Splits the output at each newline; the rows come back in table order, so row i is the i-th
    // line.
    size_t start = 0;
    for (const Conversion& c : kConversions)
    {
        const size_t end = shown.find('\n', start);
        ASSERT_NE(end, std::string::npos);
        EXPECT_EQ(shown.substr(start, end - start), c.expected) << c.name;
        start = end + 1;
    }
}

// The writing side: a renamed member, a nested object, a nested object that the reader declares as
// an int, and a member after them all.
constexpr const char* kRenameBefore = R"(
class Inner { persist int x; persist int y; }
class Stats
{
    persist int kept;
    persist int old_name;
    persist Inner inner;
    persist Inner gone_object;
    persist int after;
}
Stats stats_persist;
void set_values()
{
    stats_persist.kept = 1; stats_persist.old_name = 2; stats_persist.inner.x = 3; stats_persist.inner.y = 4;
    stats_persist.gone_object.x = 5; stats_persist.after = 6;
}
)";

// The reading side: Inner becomes Other with y kept and z new, old_name becomes new_name, and
// gone_object becomes an int.
constexpr const char* kRenameAfter = R"(
class Other { persist int y; persist int z; }
class Stats
{
    persist int kept;
    persist int new_name;
    persist Other inner;
    persist int gone_object;
    persist int after;
}
Stats stats_persist;
string show()
{
    return stats_persist.kept + " " + stats_persist.new_name + " " + stats_persist.inner.y + " " +
           stats_persist.inner.z + " " + stats_persist.gone_object + " " + stats_persist.after;
}
)";

TEST_F(PersistCodec, RenamedMissingAndOtherClassMembersAreSkippedAndTheRestLoads)
{
    std::string bytes;
    {
        auto writer = folder_.Host(kRenameBefore);
        writer->RunFunction("void set_values()");
        // The stats kind is used here, so the file header differs from the config tests while the
        // record rules stay the same.
        bytes = EncodePersistFile(MakePersistContext(*writer), PersistFileKind::Stats);
    }
    auto reader = folder_.Host(kRenameAfter);
    DecodePersistFile(MakePersistContext(*reader), PersistFileKind::Stats, bytes.data(), bytes.size());
    // kept, the renamed member at its default, y of the nested object by name (z unknown to the file),
    // an object read into an int dropped, and the member after it still in step.
    EXPECT_EQ(PersistTestFolder::CallString(*reader, "show"), "1 0 4 0 0 6");
}

// Each Preset holds a string, a uint and a nested float array. This covers objects inside arrays
// inside objects.
TEST_F(PersistCodec, ArraysOfScriptObjectsRoundTrip)
{
    constexpr const char* source = R"(
class Preset { persist string name; persist uint colour; persist array<float> layers; }
class Presets { persist array<Preset> list; }
Presets fog_presets;
void set_values()
{
    fog_presets.list.resize(2);
    fog_presets.list[0].name = "dawn"; fog_presets.list[0].colour = 0xFF102030;
    fog_presets.list[0].layers.insertLast(0.5f); fog_presets.list[0].layers.insertLast(1);
    fog_presets.list[1].name = "dusk"; fog_presets.list[1].colour = 7;
}
void clear_values() { fog_presets.list.resize(0); }
string show()
{
    string t = "" + fog_presets.list.length();
    for (uint i = 0; i < fog_presets.list.length(); i++)
        t += " " + fog_presets.list[i].name + ":" + fog_presets.list[i].colour + ":" + fog_presets.list[i].layers.length();
    return t;
}
)";
    auto host = folder_.Host(source);
    host->RunFunction("void set_values()");
    const PersistContext context = MakePersistContext(*host);
    const std::string bytes = EncodePersistFile(context, PersistFileKind::FogPresets);
    // Resizing the list to zero removes both presets, so the decode must recreate the elements and
    // not just fill existing ones.
    host->RunFunction("void clear_values()");
    DecodePersistFile(context, PersistFileKind::FogPresets, bytes.data(), bytes.size());
    // 0xFF102030 prints as 4279246896. dawn has two layers and dusk none.
    EXPECT_EQ(PersistTestFolder::CallString(*host, "show"), "2 dawn:4279246896:2 dusk:7:0");
}

// Decodes every prefix of a valid file, from 0 to 47 bytes. Each one that cuts into the records
// must log one error and leave every member at its cleared value, not half-loaded.
TEST_F(PersistCodec, EveryTruncatedPrefixIsRejectedWholeWithoutACrash)
{
    auto host = folder_.Host(kMixedSource);
    host->RunFunction("void set_values()");
    const PersistContext context = MakePersistContext(*host);
    const std::string bytes = EncodePersistFile(context, PersistFileKind::Config);
    // Matches the 48 bytes of the golden file, so the loop covers each cut position.
    ASSERT_EQ(bytes.size(), 48u);
    host->RunFunction("void clear_values()");
    // The check is skipped only for length 47, where every record is still present.
    for (size_t length = 0; length < bytes.size(); ++length)
    {
        // The last byte holds only the end tag's fill; without it the records still end cleanly.
        const std::string log =
            CaptureLog([&] { DecodePersistFile(context, PersistFileKind::Config, bytes.data(), length); });
        if (length < bytes.size() - 1)
        {
            EXPECT_EQ(log, "Error loading config!\n") << length;
            EXPECT_EQ(PersistTestFolder::CallString(*host, "show"), "|false|0|0|0") << length;
        }
    }
}

// Hand-written records each claim more than the stream can supply. Reading must set the stream's
// failed flag and not loop over or allocate for the claimed size.
TEST_F(PersistCodec, DamagedRecordsStopReadingInsteadOfTrustingTheirCounts)
{
    auto host = folder_.Host(kMixedSource);
    const PersistContext context = MakePersistContext(*host);
    struct Case
    {
        const char* name;
        // A captureless lambda, so each case converts to this plain function pointer.
        void (*write)(qoBitStream&);
    };
    const Case cases[] = {
        {"an array count far beyond the stream",
         [](qoBitStream& s)
         {
             // A 4-bit tag, a 6-bit name length and the name, matching the member count of
             // kMixedSource.
             s.WriteUInt(15, 4);
             s.WriteUInt(5, 6);
             s.WriteString6("count", 5);
             s.WriteUInt(4, 4);
             // Claims 65535 elements, yet the stream ends right after this field.
             s.WriteUInt(65535, 16);
         }},
        {"a string longer than the stream",
         [](qoBitStream& s)
         {
             s.WriteUInt(5, 4);
             s.WriteUInt(4, 6);
             s.WriteString6("name", 4);
             // Claims 60000 bytes of text, but only the two bytes written next follow.
             s.WriteUInt(60000, 16);
             s.WriteBits("ab", 16);
         }},
        {"objects nested deeper than any script holds",
         [](qoBitStream& s)
         {
             // 200 objects, each opened inside the previous one through a member named n.
             for (int i = 0; i < 200; ++i)
             {
                 s.WriteUInt(14, 4);
                 s.WriteUInt(1, 6);
                 s.WriteString6("n", 1);
             }
             // 201 four-bit zeros, one to close each nested object and the outer one.
             for (int i = 0; i < 201; ++i)
             {
                 s.WriteUInt(0, 4);
             }
         }},
    };
    for (const Case& c : cases)
    {
        qoBitStream stream(4096);
        c.write(stream);
        // The position is in bits, rounded up to whole bytes below; for example, 45 bits become
        // (45 + 7) / 8 = 6 bytes.
        const uint32_t end = stream.GetPosition();
        qoBitStream reader;
        // The reader gets exactly the written bytes, so any read past them must fail rather than
        // return padding.
        reader.Attach(stream.GetData(), (end + 7) / 8);
        ReadPersistObject(context, reader, "config_persist");
        EXPECT_TRUE(reader.Failed()) << c.name;
    }
}

TEST_F(PersistCodec, AStringReadsBackCutAtItsFirstZeroByte)
{
    auto host = folder_.Host(kMixedSource);
    qoBitStream stream(64);
    stream.WriteUInt(5, 4);
    stream.WriteUInt(4, 6);
    stream.WriteString6("name", 4);
    // The length field says 5, and all 5 bytes follow, one of them a zero.
    stream.WriteUInt(5, 16);
    // 40 bits is the five bytes of the literal, including its embedded zero.
    stream.WriteBits("ab\0cd", 40);
    // Closes the object, so the read ends cleanly and only the string's content is under test.
    stream.WriteUInt(0, 4);
    // The same stream is reused for reading, from its start.
    stream.SetPosition(0);
    ReadPersistObject(MakePersistContext(*host), stream, "config_persist");
    EXPECT_FALSE(stream.Failed());
    // Only the characters before the zero byte are kept; the other members stay at their script
    // defaults.
    EXPECT_EQ(PersistTestFolder::CallString(*host, "show"), "ab|false|0|0|0");
}

// Each case runs one save or load against a host whose config_persist is a plain int, and compares
// the whole captured log. The exact text shows which check refused the work.
TEST_F(PersistCodec, MissingGlobalsAndWrongMagicsAreReportedExactly)
{
    auto host = folder_.Host("class Config { persist int a; }\nint config_persist;\n");
    const PersistContext context = MakePersistContext(*host);
    struct Case
    {
        const char* name;
        std::function<void()> work;
        const char* log;
    };
    // A stream with nothing written, used only by the read cases that must fail before reading
    // from it.
    qoBitStream stream(16);
    // The explicit length of 13 keeps the embedded zero bytes, which a plain C-string constructor
    // would stop at.
    const std::string wrongMagic = std::string("VX_STA\x01\x00\x0d\x00\x00\x00\x00", 13);
    const Case cases[] = {
        {"save with a global that is no object",
         [&] { EXPECT_TRUE(EncodePersistFile(context, PersistFileKind::Config).empty()); },
         "Can't find persist object config_persist\nError saving config!\n"},
        {"save without the global",
         [&] { EXPECT_TRUE(EncodePersistFile(context, PersistFileKind::Stats).empty()); },
         "Error saving stats!\n"},
        {"save fog presets without the global",
         [&] { SavePersistFile(context, PersistFileKind::FogPresets); }, "Error saving fog presets!\n"},
        {"read without the global", [&] { ReadPersistObject(context, stream, "stats_persist"); },
         "Can't find global variable: stats_persist\n"},
        {"read into a global that is no object",
         [&] { ReadPersistObject(context, stream, "config_persist"); },
         "Can't find persist object config_persist\n"},
        {"a stats file read as config",
         [&] { DecodePersistFile(context, PersistFileKind::Config, wrongMagic.data(), wrongMagic.size()); },
         "Error loading config!\n"},
        {"a config file read as fog presets",
         [&]
         {
             // Swaps in the config magic and keeps the rest of the header unchanged.
             const std::string config = "VX_CFG" + wrongMagic.substr(6);
             DecodePersistFile(context, PersistFileKind::FogPresets, config.data(), config.size());
         },
         "Error loading fog presets!\n"},
        {"missing stats file", [&] { LoadPersistFile(context, PersistFileKind::Stats, 3); }, nullptr},
        {"missing config file", [&] { LoadPersistFile(context, PersistFileKind::Config); }, ""},
        {"missing fog presets file", [&] { LoadPersistFile(context, PersistFileKind::FogPresets); }, ""},
    };
    for (const Case& c : cases)
    {
        const std::string log = CaptureLog(c.work);
        // A null log stands for the stats message, whose path depends on this test's temporary
        // folder and so can only be built at run time.
        const std::string expected = c.log ? c.log
                                           : "Failed to open stats: " + folder_.dir().path().string() +
                                                 "/data/Ravelwick/user/stats3\n";
        EXPECT_EQ(log, expected) << c.name;
    }
}

// A refused file is replaced by the next save, so the log must say which file was given up.
TEST_F(PersistCodec, RefusedFilesAreNamedInTheLog)
{
    // One class serves all three globals, so each file kind has a valid target and only the file
    // itself is at fault.
    auto host = folder_.Host("class Config { persist int a; }\nConfig config_persist;\n"
                             "Config stats_persist;\nConfig fog_presets;\n");
    const PersistContext context = MakePersistContext(*host);
    const std::filesystem::path user = folder_.dir().path() / "data/Ravelwick/user";
    // The user folder must exist before the cases place files in it.
    std::filesystem::create_directories(user);
    struct Case
    {
        const char* name;
        std::function<void()> place;
        PersistFileKind kind;
        const char* file;
        const char* log;
    };
    const Case cases[] = {
        {"a config over the size cap",
         [&]
         {
             folder_.dir().Write("data/Ravelwick/user/config", "VX_CFG");
             // 64 MiB plus one byte, which is 67108865 bytes, so the file is just over the limit.
             std::filesystem::resize_file(user / "config", (64u << 20) + 1);
         },
         PersistFileKind::Config, "config", "Error loading config!\n"},
        {"stats with a damaged magic",
         [&] { folder_.dir().Write("data/Ravelwick/user/stats0", "VX_CFX\x01"); }, PersistFileKind::Stats,
         "stats0", "Error loading stats!\n"},
        {"a folder in place of the fog presets",
         [&] { std::filesystem::create_directories(user / "fog_presets"); }, PersistFileKind::FogPresets,
         "fog_presets", "Error loading fog presets!\n"},
    };
    for (const Case& c : cases)
    {
        c.place();
        const std::string log = CaptureLog([&] { LoadPersistFile(context, c.kind); });
        // Each refusal names the full path of the refused file after the error text.
        EXPECT_EQ(log, std::string(c.log) + " " + (user / c.file).string() + "\n") << c.name;
    }
}

// A string and an array past 65535 are cut to that limit when written. The member after them must
// still be read in the right place.
TEST_F(PersistCodec, OverlongStringsAndArraysAreCutToWhatTheirFieldsHold)
{
    // Doubling from "x" stops at 131072 characters, the first power of two not below 70000. Index
    // 65534 is the last element that survives the cut.
    constexpr const char* source = R"(
class Long { persist string text; persist array<int> many; persist int after; }
Long config_persist;
void set_values()
{
    string t = "x";
    while (t.length() < 70000)
        t += t;
    config_persist.text = t;
    config_persist.many.resize(70000);
    config_persist.many[65534] = 9;
    config_persist.after = 5;
}
string show()
{
    return config_persist.text.length() + " " + config_persist.many.length() + " " +
           (config_persist.many.length() > 65534 ? config_persist.many[65534] : -1) + " " + config_persist.after;
}
)";
    std::string bytes;
    {
        auto writer = folder_.Host(source);
        writer->RunFunction("void set_values()");
        // Written and read by separate hosts, so the reader sees only what the bytes hold.
        bytes = EncodePersistFile(MakePersistContext(*writer), PersistFileKind::Config);
    }
    auto reader = folder_.Host(source);
    DecodePersistFile(MakePersistContext(*reader), PersistFileKind::Config, bytes.data(), bytes.size());
    // The fields hold 65535 bytes and elements; the member after them still reads in step.
    EXPECT_EQ(PersistTestFolder::CallString(*reader, "show"), "65535 65535 9 5");
}

// Members of kinds the records cannot store are left out of the file, and the members around them
// are still written.
TEST_F(PersistCodec, MembersOfTypesTheRecordsCannotHoldAreLeftOut)
{
    constexpr const char* source = R"(
class Thing { int v; }
class Odd
{
    persist double wide;
    persist int8 small;
    persist Thing@ handle;
    persist int plain;
}
Odd config_persist;
void set_values() { config_persist.plain = 5; config_persist.wide = 1.5; @config_persist.handle = Thing(); }
)";
    auto host = folder_.Host(source);
    host->RunFunction("void set_values()");
    // 12 header bytes plus 76 record bits rounded up to 10 bytes, 22 bytes in all.
    const std::string bytes = EncodePersistFile(MakePersistContext(*host), PersistFileKind::Config);
    // Only "plain" is written: tag, 6-bit length, 5 characters, 32 bits, then the end tag.
    EXPECT_EQ(bytes.size(), 12u + (4 + 6 + 30 + 32 + 4 + 7) / 8);
}
} // namespace
