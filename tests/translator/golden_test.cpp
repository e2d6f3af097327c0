/*
 * End-to-end tests of the translator. SetUp copies the source scripts into a temp content tree,
 * runs TranslateAll inside it and captures stderr. One test compares the written files and the
 * persisted-member table with the expected ones. The other builds the translated main.cpp, which
 * includes actor.cpp, in an AngelScript engine and runs run(). It then checks the return value, a
 * global string, and that each persisted name is a real property of its class.
 */
#include "translator/script_translator.h"

#include "tests/support/temp_dir.h"

#include <angelscript.h>
#include <angelscript/scriptarray.h>
#include <angelscript/scriptbuilder.h>
#include <angelscript/scriptstdstring.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace
{
namespace fs = std::filesystem;

const fs::path kGolden = fs::path(RAVELWICK_SOURCE_DIR) / "tests/translator/data/golden";
const char* const kFiles[] = {"main.cpp", "actor.cpp"};

// Translates the golden sources inside a fresh content tree.
class GoldenTranslation : public testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* name : kFiles)
            temp_.Write(std::string("content_src/scripts/source/") + name,
                        TempDir::Read(kGolden / "source" / name));
        fs::create_directories(temp_ / "content_src/scripts/as");
        // The outputs are read back from inside the temp tree, so the translation runs with that
        // tree as the working directory. The guard restores the old directory when SetUp returns.
        ScopedWorkingDir inside(temp_.path());
        testing::internal::CaptureStderr();
        ScriptTranslator translator;
        translator.TranslateAll("main.cpp", persisted_);
        log_ = testing::internal::GetCapturedStderr();
    }

    TempDir temp_;
    PersistedMemberNames persisted_;
    std::string log_;
};

TEST_F(GoldenTranslation, MatchesTheExpectedTextByteForByte)
{
    EXPECT_EQ(log_, "");
    for (const char* name : kFiles)
    {
        EXPECT_EQ(TempDir::Read(temp_ / "content_src/scripts/as" / name),
                  TempDir::Read(kGolden / "expected" / name))
            << name;
    }
    const PersistedMemberNames expected = {{"Actor", {"x"}}, {"Player", {"health", "scores"}}};
    EXPECT_EQ(persisted_, expected);
}

// This is a global because the message callback is a plain function registered with a null user
// pointer. The test that uses it clears it first.
std::string compilerMessages;

void CollectMessage(const AngelScript::asSMessageInfo* message, void*)
{
    compilerMessages += std::string(message->section) + " (" + std::to_string(message->row) + ", " +
                        std::to_string(message->col) + "): " + message->message + "\n";
}

TEST_F(GoldenTranslation, CompilesAndRunsInTheScriptEngine)
{
    using namespace AngelScript;
    asIScriptEngine* engine = asCreateScriptEngine();
    ASSERT_NE(engine, nullptr);
    compilerMessages.clear();
    ASSERT_GE(engine->SetMessageCallback(asFUNCTION(CollectMessage), nullptr, asCALL_CDECL), 0);
    RegisterStdString(engine);
    RegisterScriptArray(engine, true);

    {
        // The section path below is relative to the temp tree, so the working directory is
        // switched only while loading and building.
        ScopedWorkingDir inside(temp_.path());
        CScriptBuilder builder;
        ASSERT_GE(builder.StartNewModule(engine, "main"), 0);
        // This makes EDITOR a defined word for the builder's #if handling in the scripts.
        builder.DefineWord("EDITOR");
        ASSERT_GE(builder.AddSectionFromFile("content_src/scripts/as/main.cpp"), 0) << compilerMessages;
        ASSERT_GE(builder.BuildModule(), 0) << compilerMessages;
    }
    EXPECT_EQ(compilerMessages, "");
    asIScriptModule* module = engine->GetModule("main");
    asIScriptFunction* run = module->GetFunctionByDecl("int run()");
    ASSERT_NE(run, nullptr);
    asIScriptContext* context = engine->CreateContext();
    ASSERT_GE(context->Prepare(run), 0);
    EXPECT_EQ(context->Execute(), asEXECUTION_FINISHED);
    // health + origin.px + dSlots + ity + null_HITS, as the translated names read.
    EXPECT_EQ(context->GetReturnDWord(), 108u);
    // Read from the module's own storage: the engine keeps script locals at 4-byte alignment, too loose
    // for a std::string reference in sanitised code.
    const int line = module->GetGlobalVarIndexByName("lastLine");
    ASSERT_GE(line, 0);
    // The value is 100 from health, and the four blanks come from the tab in the source literal,
    // which the translator widens.
    EXPECT_EQ(*static_cast<const std::string*>(module->GetAddressOfGlobalVar(line)), "hp:    100\n");

    // Every persisted member names a real property of its class.
    for (const auto& [className, members] : persisted_)
    {
        // A persisted class the module does not know stops the test here, since its properties
        // cannot be listed.
        asITypeInfo* type = module->GetTypeInfoByName(className.c_str());
        ASSERT_NE(type, nullptr) << className;
        for (const std::string& member : members)
        {
            bool found = false;
            for (asUINT i = 0; i < type->GetPropertyCount(); ++i)
            {
                const char* name = nullptr;
                type->GetProperty(i, &name);
                found = found || member == name;
            }
            EXPECT_TRUE(found) << className << "::" << member;
        }
    }
    context->Release();
    engine->ShutDownAndRelease();
}
} // namespace
