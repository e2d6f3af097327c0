#pragma once

// Header-only: every .cpp in this folder is a test program of its own.

#include "core/app_flags.h"
#include "script/persist_api.h"
#include "script/script_host.h"
#include "script/utility_api.h"
#include "tests/support/temp_dir.h"

#include <angelscript.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

// A value type standing in for the engine's vec2 where the core registration has none yet.
inline void RegisterStandInVec2(AngelScript::asIScriptEngine* engine)
{
    using namespace AngelScript;
    if (engine->GetTypeIdByDecl("vec2") >= 0)
    {
        return;
    }
    struct Vec2
    {
        float x, y;
    };
    ASSERT_GE(
        engine->RegisterObjectType("vec2", sizeof(Vec2), asOBJ_VALUE | asOBJ_POD | asOBJ_APP_CLASS_ALLFLOATS),
        0);
    ASSERT_GE(engine->RegisterObjectProperty("vec2", "float x", 0), 0);
    ASSERT_GE(engine->RegisterObjectProperty("vec2", "float y", 4), 0);
}

// The persisted-state and utility functions, unless the core registration already brings them.
inline void RegisterPersistAndUtilities(AngelScript::asIScriptEngine* engine)
{
    if (!engine->GetGlobalFunctionByDecl("void save_config_persist()"))
    {
        RegisterGlobalFunctions(engine, PersistGlobals());
    }
    if (!engine->GetGlobalFunctionByDecl("int string_to_int(const string &in)"))
    {
        RegisterGlobalFunctions(engine, UtilityGlobals());
    }
}

// A game folder of the test's own, made the working directory, with the user folder inside it, and
// script hosts built from sources written there.
class PersistTestFolder
{
public:
    PersistTestFolder() : cwd_(dir_.path())
    {
        if (const char* old = std::getenv("XDG_DATA_HOME"))
        {
            oldDataHome_ = old;
        }
        ::setenv("XDG_DATA_HOME", (dir_.path() / "data").c_str(), 1);
    }
    ~PersistTestFolder()
    {
        if (oldDataHome_.empty())
        {
            ::unsetenv("XDG_DATA_HOME");
        }
        else
        {
            ::setenv("XDG_DATA_HOME", oldDataHome_.c_str(), 1);
        }
    }

    // A host whose module is built from `source` (the script dialect, "persist" marks included), after
    // `registration` (a subsystem's registrars, say) has run on its engine.
    std::unique_ptr<ScriptHost>
    Host(const std::string& source,
         const std::function<void(AngelScript::asIScriptEngine*)>& registration = {})
    {
        dir_.Write("content_src/scripts/source/main.cpp", source);
        auto host =
            std::make_unique<ScriptHost>(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &flags_);
        host->SetupEngine();
        if (AngelScript::asIScriptEngine* engine = host->GetEngine())
        {
            RegisterStandInVec2(engine);
            RegisterPersistAndUtilities(engine);
            if (registration)
            {
                registration(engine);
            }
        }
        const bool quiet = std::getenv("PERSIST_TEST_VERBOSE") == nullptr;
        if (quiet)
            testing::internal::CaptureStderr();
        host->Load();
        const std::string log = quiet ? testing::internal::GetCapturedStderr() : std::string();
        EXPECT_NE(host->GetModule(), nullptr) << log;
        EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
        return host;
    }

    // Calls "string <name>()" of the host's module and returns its text.
    static std::string CallString(ScriptHost& host, const std::string& name)
    {
        using namespace AngelScript;
        asIScriptModule* module = host.GetModule();
        asIScriptFunction* function =
            module ? module->GetFunctionByDecl(("string " + name + "()").c_str()) : nullptr;
        if (!function)
        {
            return "<no function " + name + ">";
        }
        asIScriptContext* context = host.GetEngine()->CreateContext();
        std::string text = "<failed>";
        if (context->Prepare(function) >= 0 && context->Execute() == asEXECUTION_FINISHED)
        {
            text = *static_cast<const std::string*>(context->GetReturnObject());
        }
        context->Release();
        return text;
    }

    const TempDir& dir() const { return dir_; }

private:
    TempDir dir_;
    ScopedWorkingDir cwd_;
    std::string oldDataHome_;
    AppFlags flags_;
};

// Runs `work` and returns what it wrote to the log.
template <typename Work> std::string CaptureLog(Work&& work)
{
    testing::internal::CaptureStderr();
    work();
    return testing::internal::GetCapturedStderr();
}
