#include "script/engine_api.h"

#include "core/app_flags.h"
#include "core/debug_stream.h"
#include "core/memory_pool.h"
#include "core/script_binding.h"
#include "core/value_types_api.h"
#include "script/engine_globals.h"
#include "script/persist_api.h"
#include "script/script_array.h"
#include "script/script_host.h"
#include "script/script_string.h"
#include "script/service_urls.h"
#include "script/string_utils.h"
#include "script/utility_api.h"

#include <angelscript/scriptfile.h>
#include <angelscript/scriptmath.h>

#include <cstdlib>
#include <string>

using namespace AngelScript;

namespace
{
// Engine user data slot that points at the script host.
constexpr asPWORD kHostUserData = 0x52415657;

ScriptHost* ActiveHost()
{
    asIScriptContext* context = asGetActiveContext();
    return context ? GetEngineHost(context->GetEngine()) : nullptr;
}

AppFlags* ActiveFlags()
{
    ScriptHost* host = ActiveHost();
    return host ? host->Flags() : nullptr;
}

void Print(const std::string& text)
{
    debugStream << text;
}

float GetTimeDelta()
{
    AppFlags* flags = ActiveFlags();
    return flags ? flags->timeStep.load() : 0.0f;
}

unsigned GetUserUid()
{
    return g_user_uid;
}

void SetBackendIndex(unsigned index)
{
    g_backend_url = ServiceBackendAddress() + std::to_string(index) + "/";
}

void SetTrackingVersion(unsigned version)
{
    if (ScriptHost* host = ActiveHost())
        host->SetTrackingVersion(version);
}

void SetFullscreen(bool fullscreen)
{
    if (AppFlags* flags = ActiveFlags())
        flags->fullscreenWanted = fullscreen;
}

bool GetFullscreen()
{
    AppFlags* flags = ActiveFlags();
    return flags ? flags->fullscreenWanted.load() : false;
}

void ExitGame()
{
    debugStream << "you called SetQuit()\n";
    if (AppFlags* flags = ActiveFlags())
        flags->quit = true;
}

std::string GetMemoryStatsString()
{
    asUINT currentSize = 0, totalDestroyed = 0, totalDetected = 0, newObjects = 0, totalNewDestroyed = 0;
    if (asIScriptContext* context = asGetActiveContext())
        context->GetEngine()->GetGCStatistics(&currentSize, &totalDestroyed, &totalDetected, &newObjects,
                                              &totalNewDestroyed);
    return "Script objects: " + std::to_string(currentSize) + "\n" +
           "     destroyed: " + std::to_string(totalDestroyed) + "\n" +
           "      detected: " + std::to_string(totalDetected) + "\n" +
           "           new: " + std::to_string(newObjects) + "\n" +
           " new destroyed: " + std::to_string(totalNewDestroyed) + "\n";
}

std::string GetMemoryStatsSize()
{
    return MemoryPools::Get().StatsSize();
}
std::string GetMemoryStatsTotal()
{
    return MemoryPools::Get().StatsTotal();
}
std::string GetMemoryStatsTotalSize()
{
    return MemoryPools::Get().StatsTotalSize();
}
std::string GetMemoryStatsBlocksFree()
{
    return MemoryPools::Get().StatsBlocksFree();
}
std::string GetMemoryStatsBlocksUsed()
{
    return MemoryPools::Get().StatsBlocksUsed();
}
std::string GetMemoryStatsNewUsed()
{
    return MemoryPools::Get().StatsNewUsed();
}
std::string GetMemoryStatsNewReturned()
{
    return MemoryPools::Get().StatsNewReturned();
}

void RegisterFileType(asIScriptEngine* engine, RegistrationVariant variant)
{
    if (variant == RegistrationVariant::Portable)
        RegisterScriptFile_Generic(engine);
    else
        RegisterScriptFile_Native(engine);
}
} // namespace

void SetEngineHost(asIScriptEngine* engine, ScriptHost* host)
{
    engine->SetUserData(host, kHostUserData);
}

ScriptHost* GetEngineHost(asIScriptEngine* engine)
{
    return engine ? static_cast<ScriptHost*>(engine->GetUserData(kHostUserData)) : nullptr;
}

void RegisterEngineApi(asIScriptEngine* engine, RegistrationVariantChoice chooseVariant)
{
    // 1 to 4: containers and text.
    RegisterScriptArray(engine, chooseVariant());
    RegisterScriptString(engine, chooseVariant());
    RegisterFileType(engine, chooseVariant());
    // The add-ons check nothing themselves.
    CheckRegistration(engine->GetTypeInfoByName("file") ? 0 : asINVALID_TYPE, "file");
    RegisterStringUtils(engine);

    // 5: the value types.
    RegisterValueTypes(engine);

    // 6: the maths add-on.
    RegisterScriptMath(engine);
    CheckRegistration(engine->GetGlobalFunctionByDecl("float fraction(float)") ? 0 : asNO_FUNCTION,
                      "float fraction(float)");

    // 7: the global functions, in their fixed order; those of subsystems not built yet join as they land.
    RegisterGlobalFunctions(engine, {
                                        {"void print(const string &in)", asFUNCTION(Print)},
                                    });
    // Console, number text, level lists and the file list, as one block.
    RegisterUtilityApi(engine);
    RegisterGlobalFunctions(engine, {
                                        {"float get_time_delta() property", asFUNCTION(GetTimeDelta)},
                                        {"uint get_user_uid() property", asFUNCTION(GetUserUid)},
                                    });
    // Persisted config, stats and fog presets, level summaries and level deletion.
    RegisterPersistApi(engine);
    RegisterGlobalFunctions(
        engine,
        {
            {"void set_backend_index(uint) property", asFUNCTION(SetBackendIndex)},
            {"void set_tracking_version(uint) property", asFUNCTION(SetTrackingVersion)},
            {"void set_fullscreen(bool) property", asFUNCTION(SetFullscreen)},
            {"bool get_fullscreen() property", asFUNCTION(GetFullscreen)},
            {"void exit_game()", asFUNCTION(ExitGame)},
            {"string get_memory_stats_string() property", asFUNCTION(GetMemoryStatsString)},
            {"string get_memory_stats_size() property", asFUNCTION(GetMemoryStatsSize)},
            {"string get_memory_stats_total() property", asFUNCTION(GetMemoryStatsTotal)},
            {"string get_memory_stats_total_size() property", asFUNCTION(GetMemoryStatsTotalSize)},
            {"string get_memory_stats_blocks_free() property", asFUNCTION(GetMemoryStatsBlocksFree)},
            {"string get_memory_stats_blocks_used() property", asFUNCTION(GetMemoryStatsBlocksUsed)},
            {"string get_memory_stats_new_used() property", asFUNCTION(GetMemoryStatsNewUsed)},
            {"string get_memory_stats_new_returned() property", asFUNCTION(GetMemoryStatsNewReturned)},
        });
    // The maths functions (round, min, max, rand, blend_colours, lerp, point and lengthdir) as one block.
    RegisterMathsApi(engine);
}
