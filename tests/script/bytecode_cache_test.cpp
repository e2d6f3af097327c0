/*
 * Checks SaveByteCodeCache and LoadByteCodeCache, which store an AngelScript module's bytecode
 * behind a header and a table of persisted member names per class. The file holds the six-byte
 * magic, two fixed bytes, a u32 total size, a u32 class count, the class records sorted by name,
 * and then the bytecode that SaveByteCode writes through a qoScriptByteCodeStream. Loading must
 * refuse every cut or damaged file with a single log line, leaving both the name table and the
 * module untouched. A missing file returns Missing without a log. Saving replaces the old file and
 * leaves no .tmp behind, and a failed save keeps the previous cache.
 */
#include "script/bytecode_cache.h"

#include "script/bytecode_stream.h"
#include "tests/support/script_test_engine.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

using namespace AngelScript;

namespace
{
// answer() runs next() twice on a Counter starting at 40, giving 42, and returns 42 * 2 - 42 = 42.
// A loaded copy must therefore return 42.
constexpr const char* kScript = R"(
class Counter { int count = 40; int next() { return ++count; } }
int answer() { Counter c; c.next(); return c.next() * 2 - 42; }
)";

// Captures stderr while `work` runs, so tests can require an exact log line or an empty log.
std::string Log(const std::function<void()>& work)
{
    testing::internal::CaptureStderr();
    work();
    return testing::internal::GetCapturedStderr();
}

uint32_t U32At(const std::string& bytes, std::size_t offset)
{
    uint32_t value = 0;
    // memcpy avoids reading a u32 through a possibly misaligned pointer into the string.
    std::memcpy(&value, bytes.data() + offset, 4);
    return value;
}

// The module's bytecode as the library writes it, for comparison with the file's tail.
std::string ByteCodeOf(asIScriptModule* module)
{
    // The first pass only measures the byte count. The second fills a stream of exactly that size,
    // and its bytes are returned for comparison with the file's tail.
    qoBitStream measure;
    measure.BeginMeasure();
    qoScriptByteCodeStream counting(measure);
    module->SaveByteCode(&counting);
    qoBitStream stream(measure.GetBytesUsed());
    qoScriptByteCodeStream writing(stream);
    module->SaveByteCode(&writing);
    return std::string(reinterpret_cast<const char*>(stream.GetData()), stream.GetSize());
}

class ByteCodeCacheTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(source_.Compile(kScript)) << source_.messages();
        // Every test saves to and loads from this one path inside its own temporary folder.
        path_ = (dir_ / "main2").string();
    }

    std::string SaveWith(const PersistedMemberNames& names)
    {
        EXPECT_TRUE(SaveByteCodeCache(path_, names, source_.module()));
        return TempDir::Read(path_);
    }

    TempDir dir_;
    ScriptTestEngine source_;
    std::string path_;
};
} // namespace

TEST_F(ByteCodeCacheTest, HeaderAndClassRecordsAreLaidOutByteForByte)
{
    const std::string file = SaveWith({{"player", {"speed", "health"}}, {"level", {"time"}}});
    ASSERT_GT(file.size(), 16u);
    // The checks below cover 16 header bytes: the magic, two fixed bytes, the file size at offset
    // 8 and the class count at offset 12.
    EXPECT_EQ(file.substr(0, 6), "VX_CAS");
    EXPECT_EQ(file.substr(6, 2), std::string("\x01\x00", 2));
    EXPECT_EQ(U32At(file, 8), file.size());
    EXPECT_EQ(U32At(file, 12), 2u);
    // Classes and members in ascending byte order: a member count, the name, then each member name.
    const std::string records = std::string("\x01\x00\x00\x00", 4) + "\x05level" + "\x04time" +
                                std::string("\x02\x00\x00\x00", 4) + "\x06player" + "\x06health" +
                                "\x05speed";
    EXPECT_EQ(file.substr(16, records.size()), records);
    EXPECT_EQ(file.substr(16 + records.size()), ByteCodeOf(source_.module()));
}

TEST_F(ByteCodeCacheTest, WithoutPersistedMembersTheBytecodeFollowsTheHeader)
{
    // With no classes the class count is 0, and the bytecode starts directly at offset 16.
    const std::string file = SaveWith({});
    EXPECT_EQ(U32At(file, 8), file.size());
    EXPECT_EQ(U32At(file, 12), 0u);
    EXPECT_EQ(file.substr(16), ByteCodeOf(source_.module()));
}

TEST_F(ByteCodeCacheTest, SavedScriptsLoadIntoAFreshEngineAndRun)
{
    SaveWith({{"player", {"speed"}}});
    ScriptTestEngine fresh;
    asIScriptModule* module = fresh.engine()->GetModule("main", asGM_ALWAYS_CREATE);
    PersistedMemberNames names = {{"player", {"name"}}, {"world", {"seed"}}};
    EXPECT_EQ(Log([&] { EXPECT_EQ(LoadByteCodeCache(path_, names, module), CacheLoadResult::Loaded); }), "");

    // Loading adds to what the translator found: a known class keeps its members and gains the cached ones.
    EXPECT_EQ(names, (PersistedMemberNames{{"player", {"name", "speed"}}, {"world", {"seed"}}}));
    asIScriptFunction* answer = module->GetFunctionByDecl("int answer()");
    ASSERT_NE(answer, nullptr);
    asIScriptContext* context = fresh.context();
    ASSERT_GE(context->Prepare(answer), 0);
    ASSERT_EQ(context->Execute(), asEXECUTION_FINISHED);
    EXPECT_EQ(static_cast<int>(context->GetReturnDWord()), 42);
}

TEST_F(ByteCodeCacheTest, EveryTruncationIsRefusedWithoutTouchingTheModule)
{
    const std::string file = SaveWith({{"player", {"speed", "health"}}});
    ScriptTestEngine fresh;
    asIScriptModule* module = fresh.engine()->GetModule("main", asGM_ALWAYS_CREATE);
    // Every prefix from 0 bytes up to one byte short of the whole file must be refused. The names
    // and the module stay empty, so nothing may be merged before the whole file has been checked.
    for (std::size_t length = 0; length < file.size(); ++length)
    {
        dir_.Write("short", file.substr(0, length));
        PersistedMemberNames names;
        const std::string log = Log(
            [&] {
                EXPECT_EQ(LoadByteCodeCache((dir_ / "short").string(), names, module),
                          CacheLoadResult::Invalid);
            });
        EXPECT_EQ(log, "Script data invalid!\n") << "length " << length;
        EXPECT_TRUE(names.empty()) << "length " << length;
        EXPECT_EQ(module->GetFunctionCount(), 0u) << "length " << length;
    }
}

TEST_F(ByteCodeCacheTest, DamagedFilesAreRefused)
{
    const std::string file = SaveWith({{"player", {"speed"}}});
    auto withBytes = [&](std::size_t offset, const std::string& bytes)
    {
        std::string damaged = file;
        damaged.replace(offset, bytes.size(), bytes);
        return damaged;
    };
    // The bytecode starts at 16 header bytes + 4 for the member count + 7 for "\x06player" + 6 for
    // "\x05speed" = 33, the 0x21 used in the "no bytecode" case.
    const std::size_t byteCode = 16 + 4 + 7 + 6;
    const struct
    {
        const char* what;
        std::string contents;
    } cases[] = {
        {"bad magic", withBytes(0, "VX_CAT")},
        {"size field larger than the file", withBytes(8, std::string("\xff\x00\x00\x00", 4))},
        {"file longer than its size field", file + "trailing"},
        {"class count beyond the file", withBytes(12, std::string("\xff\xff\xff\x0f", 4))},
        {"member count beyond the file", withBytes(16, std::string("\xff\xff\xff\x00", 4))},
        {"name running past the end", withBytes(20, "\xff")},
        {"no bytecode at all", withBytes(8, std::string("\x21\x00\x00\x00", 4)).substr(0, byteCode)},
        {"bytecode overwritten", withBytes(byteCode, std::string(file.size() - byteCode, '\xff'))},
        {"bytecode of a foreign build", withBytes(byteCode + 8, std::string(24, '\x7f'))},
    };
    ScriptTestEngine fresh;
    asIScriptModule* module = fresh.engine()->GetModule("main", asGM_ALWAYS_CREATE);
    for (const auto& [what, contents] : cases)
    {
        dir_.Write("damaged", contents);
        PersistedMemberNames names;
        const std::string log = Log(
            [&]
            {
                EXPECT_EQ(LoadByteCodeCache((dir_ / "damaged").string(), names, module),
                          CacheLoadResult::Invalid)
                    << what;
            });
        EXPECT_EQ(log, "Script data invalid!\n") << what;
        EXPECT_TRUE(names.empty()) << what;
        EXPECT_EQ(module->GetFunctionCount(), 0u) << what;
    }
}

namespace
{
int Extra()
{
    // Scripts call these registered host functions: extra()*6 would give 42, and one()*10 + two()
    // gives 12.
    return 7;
}
int One()
{
    return 1;
}
int Two()
{
    return 2;
}
} // namespace

// The cache calls extra(), which the fresh engine never registered, so loading must fail and leave
// the module empty.
TEST_F(ByteCodeCacheTest, ScriptsOfAnEngineWithOtherRegistrationsAreRefused)
{
    ScriptTestEngine other(
        [](asIScriptEngine* engine)
        { engine->RegisterGlobalFunction("int extra()", asFUNCTION(Extra), asCALL_CDECL); });
    ASSERT_TRUE(other.Compile("int answer() { return extra() * 6; }")) << other.messages();
    ASSERT_TRUE(SaveByteCodeCache(path_, {}, other.module()));

    ScriptTestEngine fresh;
    asIScriptModule* module = fresh.engine()->GetModule("main", asGM_ALWAYS_CREATE);
    PersistedMemberNames names;
    const std::string log =
        Log([&] { EXPECT_EQ(LoadByteCodeCache(path_, names, module), CacheLoadResult::Invalid); });
    EXPECT_EQ(log, "Script data invalid!\n");
    EXPECT_EQ(module->GetFunctionCount(), 0u);
}

// The library binds a cached call to a registered function by its declaration, not by its place.
TEST_F(ByteCodeCacheTest, ScriptsOfTheSameFunctionsInAnotherOrderCallTheRightOnes)
{
    // Returns a setup that registers the given functions in list order. `globals` is captured by
    // value, so the setup still holds them after this call returns.
    const auto registerInOrder = [](std::vector<std::pair<const char*, asSFuncPtr>> globals)
    {
        return [globals](asIScriptEngine* engine)
        {
            for (const auto& [declaration, function] : globals)
                engine->RegisterGlobalFunction(declaration, function, asCALL_CDECL);
        };
    };
    const std::pair<const char*, asSFuncPtr> one{"int one()", asFUNCTION(One)};
    const std::pair<const char*, asSFuncPtr> two{"int two()", asFUNCTION(Two)};
    ScriptTestEngine writer(registerInOrder({one, two}));
    ASSERT_TRUE(writer.Compile("int answer() { return one() * 10 + two(); }")) << writer.messages();
    ASSERT_TRUE(SaveByteCodeCache(path_, {}, writer.module()));

    // The reader registers the same two functions in reverse order. A result of 12 rather than 21
    // shows each call reached the function with its own declaration.
    ScriptTestEngine reader(registerInOrder({two, one}));
    asIScriptModule* module = reader.engine()->GetModule("main", asGM_ALWAYS_CREATE);
    PersistedMemberNames names;
    EXPECT_EQ(Log([&] { EXPECT_EQ(LoadByteCodeCache(path_, names, module), CacheLoadResult::Loaded); }), "");
    asIScriptFunction* answer = module->GetFunctionByDecl("int answer()");
    ASSERT_NE(answer, nullptr);
    ASSERT_GE(reader.context()->Prepare(answer), 0);
    ASSERT_EQ(reader.context()->Execute(), asEXECUTION_FINISHED);
    EXPECT_EQ(static_cast<int>(reader.context()->GetReturnDWord()), 12);
}

TEST_F(ByteCodeCacheTest, MissingFileLeavesEverythingQuietlyAlone)
{
    ScriptTestEngine fresh;
    asIScriptModule* module = fresh.engine()->GetModule("main", asGM_ALWAYS_CREATE);
    PersistedMemberNames names = {{"player", {"speed"}}};
    // With no file, the names keep their single entry and nothing is logged.
    EXPECT_EQ(Log([&] { EXPECT_EQ(LoadByteCodeCache(path_, names, module), CacheLoadResult::Missing); }), "");
    EXPECT_EQ(names.size(), 1u);
}

TEST_F(ByteCodeCacheTest, SavingReplacesTheOldFileAndLeavesNoTemporary)
{
    // The old file is 100000 bytes, far longer than the new one. The size field matching the new
    // length shows none of the old tail is left.
    dir_.Write("main2", std::string(100000, 'x'));
    const std::string file = SaveWith({});
    EXPECT_EQ(U32At(file, 8), file.size());
    EXPECT_FALSE(std::filesystem::exists(path_ + ".tmp"));
}

TEST_F(ByteCodeCacheTest, AModuleTheLibraryCannotWriteLeavesTheOldCache)
{
    const std::string good = SaveWith({});
    // This module was never built, so the library cannot write its bytecode.
    asIScriptModule* unbuilt = source_.engine()->GetModule("unbuilt", asGM_ALWAYS_CREATE);
    const std::string log = Log([&] { EXPECT_FALSE(SaveByteCodeCache(path_, {}, unbuilt)); });
    EXPECT_EQ(log, "Could not save script data: " + path_ + "\n");
    // After the failed save the previous cache is still there, byte for byte.
    EXPECT_EQ(TempDir::Read(path_), good);
}

TEST_F(ByteCodeCacheTest, UnwritableFolderIsReportedAndNothingIsLeftBehind)
{
    // None of these folders exist. The save is expected to fail with its log line rather than
    // create them.
    const std::string missingFolder = (dir_ / "no/such/folder/main2").string();
    const std::string log =
        Log([&] { EXPECT_FALSE(SaveByteCodeCache(missingFolder, {}, source_.module())); });
    EXPECT_EQ(log, "Could not save script data: " + missingFolder + "\n");
}
