/*
 * Registers the script engine's API in a fixed order and supplies the global functions that
 * scripts call. ActiveHost finds the host through the user data of the active context's engine,
 * which SetEngineHost stores, so each global reaches its host's AppFlags and falls back to a
 * default when no script is running or no host is set. RegisterEngineApi first registers the
 * types, asking chooseVariant once for each of array, string and file, and then
 * RegisterEngineGlobals. That step gathers the functions offered by this file and four other
 * sources into a map and registers them in the order of kGlobalFunctionOrder, reporting every
 * declaration that has no offer and every offer left unplaced.
 */
#include "script/engine_api.h"

#include "core/app_flags.h"
#include "core/debug_stream.h"
#include "core/memory_pool.h"
#include "core/script_binding.h"
#include "core/value_types_api.h"
#include "script/engine_globals.h"
#include "script/level_sharing_link.h"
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
#include <map>
#include <span>
#include <string>

using namespace AngelScript;

namespace
{
// Engine user data slot that points at the script host.
constexpr asPWORD kHostUserData = 0x52415657;

// Null outside a script call, because asGetActiveContext returns null then, and also when the
// engine's slot holds no host.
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
    // The text goes to the debug stream unchanged; no newline is added.
    debugStream << text;
}

// Reads the host's atomic time step; 0 when there is no running context or no host.
float GetTimeDelta()
{
    AppFlags* flags = ActiveFlags();
    return flags ? flags->timeStep.load() : 0.0f;
}

// Reads the login global, not the host, so it works without a host; 0 until a login sets it.
unsigned GetUserUid()
{
    return g_user_uid;
}

// Replaces the whole URL on each call: index 3 gives the service's backend address followed by
// "3/".
void SetBackendIndex(unsigned index)
{
    g_backend_url = ServiceBackendAddress() + std::to_string(index) + "/";
}

// Dropped without a word when no host can be reached.
void SetTrackingVersion(unsigned version)
{
    if (ScriptHost* host = ActiveHost())
        host->SetTrackingVersion(version);
}

// Only stores the request in fullscreenWanted; with no host it is lost.
void SetFullscreen(bool fullscreen)
{
    if (AppFlags* flags = ActiveFlags())
        flags->fullscreenWanted = fullscreen;
}

// False when no host can be reached, whatever was requested before.
bool GetFullscreen()
{
    AppFlags* flags = ActiveFlags();
    return flags ? flags->fullscreenWanted.load() : false;
}

// The log line is written even when no host can be reached, and in that case the quit flag stays
// unset.
void ExitGame()
{
    debugStream << "you called SetQuit()\n";
    if (AppFlags* flags = ActiveFlags())
        flags->quit = true;
}

// Reads the garbage collector counters of the engine that runs the call; outside a script call
// every figure stays 0.
std::string GetMemoryStatsString()
{
    asUINT currentSize = 0, totalDestroyed = 0, totalDetected = 0, newObjects = 0, totalNewDestroyed = 0;
    if (asIScriptContext* context = asGetActiveContext())
        context->GetEngine()->GetGCStatistics(&currentSize, &totalDestroyed, &totalDetected, &newObjects,
                                              &totalNewDestroyed);
    // Each label is padded to 14 characters so the colons line up, one figure per line.
    return "Script objects: " + std::to_string(currentSize) + "\n" +
           "     destroyed: " + std::to_string(totalDestroyed) + "\n" +
           "      detected: " + std::to_string(totalDetected) + "\n" +
           "           new: " + std::to_string(newObjects) + "\n" +
           " new destroyed: " + std::to_string(totalNewDestroyed) + "\n";
}

// The pool figures come already formatted from the process-wide MemoryPools; these wrappers only
// let scripts read them.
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

// Declarations here must match the text in kGlobalFunctionOrder exactly, since
// RegisterEngineGlobals looks them up as strings.
std::span<const ScriptFunction> EngineGlobals()
{
    // A function-local static is built once and lives for the whole program, so the returned span
    // never dangles.
    static const ScriptFunction functions[] = {
        {"void print(const string &in)", asFUNCTION(Print)},
        {"float get_time_delta() property", asFUNCTION(GetTimeDelta)},
        {"uint get_user_uid() property", asFUNCTION(GetUserUid)},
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
    };
    return functions;
}

// The engine's global functions in their one registration order: the cached bytecode was built against
// exactly this set. Accessors carry `property` so that scripts may also use them as properties.
constexpr const char* kGlobalFunctionOrder[] = {
    "void print(const string &in)",
    "void show_console()",
    "void clear_console()",
    "float get_time_delta() property",
    "uint get_user_uid() property",
    "int string_to_int(const string &in)",
    "float string_to_float(const string &in)",
    "int upload_level(const string &in, const string &in, uint, bool)",
    "void open_browser_vorne()",
    "void open_browser_map_page(const string &in)",
    "uint check_level_requests()",
    "uint get_level_request_status() property",
    "string get_level_request_name() property",
    "bool get_level_request_is_replay() property",
    "int get_level_request_type() property",
    "uint get_level_list_download() property",
    "uint get_level_list_user() property",
    "uint get_level_list_dlc() property",
    "string get_file_at_index(uint) property",
    "void clear_file_list()",
    "void save_config_persist()",
    "void load_config_persist()",
    "void save_stats_persist(uint)",
    "void load_stats_persist_engine(uint)",
    "bool load_level_stats(const string &in)",
    "bool load_level_stats_download(const string &in)",
    "bool load_level_stats_user(const string &in)",
    "bool load_level_stats_dlc(const string &in)",
    "void save_fog_presets()",
    "void load_fog_presets()",
    "bool delete_level_user(const string &in)",
    "bool delete_level_download(const string &in)",
    "void set_backend_index(uint) property",
    "void set_tracking_version(uint) property",
    "void set_fullscreen(bool) property",
    "bool get_fullscreen() property",
    "void exit_game()",
    "string get_memory_stats_string() property",
    "string get_memory_stats_size() property",
    "string get_memory_stats_total() property",
    "string get_memory_stats_total_size() property",
    "string get_memory_stats_blocks_free() property",
    "string get_memory_stats_blocks_used() property",
    "string get_memory_stats_new_used() property",
    "string get_memory_stats_new_returned() property",
    "float round(float)",
    "float min(float, float)",
    "float max(float, float)",
    "int rand()",
    "uint blend_colours(uint, uint, float)",
    "float lerp(float, float, float)",
    "vec2 lerp(const vec2 &in, const vec2 &in, float)",
    "vec3 lerp(const vec3 &in, const vec3 &in, float)",
    "camera lerp(const camera &in, const camera &in, float)",
    "qo_rectangle lerp(const qo_rectangle &in, const qo_rectangle &in, float)",
    "uint hex_to_int(const string &in)",
    "string int_to_hex(uint)",
    "float point_distance(float,float,float,float)",
    "float point_angle(float,float,float,float)",
    "float lengthdir_x(float,float)",
    "float lengthdir_y(float,float)",
};

// Each function at its place in the order, whichever file holds it.
void RegisterEngineGlobals(asIScriptEngine* engine)
{
    // Keyed by declaration text; emplace keeps the first offer of a declaration, so a later source
    // offering the same text is dropped without a report.
    std::map<std::string, ScriptFunction> offered;
    for (std::span<const ScriptFunction> offer :
         {EngineGlobals(), UtilityGlobals(), LevelSharingGlobals(), PersistGlobals(), MathsGlobals()})
    {
        for (const ScriptFunction& function : offer)
            offered.emplace(function.declaration, function);
    }
    // Registration follows this list rather than the sources, so the engine receives the functions
    // in the order the cached bytecode was built against.
    for (const char* declaration : kGlobalFunctionOrder)
    {
        const auto found = offered.find(declaration);
        // A declaration with no offer goes to CheckRegistration as asNO_FUNCTION and the loop
        // carries on; a declaration listed twice finds nothing the second time, because the first
        // erased it.
        if (found == offered.end())
        {
            CheckRegistration(asNO_FUNCTION, declaration);
            continue;
        }
        // Registered one at a time through a one-element span, so each one lands at its own place
        // in the order.
        RegisterGlobalFunctions(engine, std::span(&found->second, 1));
        // Erasing it leaves in the map only the offers that the order never placed, for the check
        // below.
        offered.erase(found);
    }
    // One offered but left out of the order would never reach the scripts.
    for (const auto& [declaration, function] : offered)
        CheckRegistration(asNO_FUNCTION, "unplaced " + declaration);
}

// Portable maps to the file add-on's generic registration; any other variant maps to the native
// one.
void RegisterFileType(asIScriptEngine* engine, RegistrationVariant variant)
{
    if (variant == RegistrationVariant::Portable)
        RegisterScriptFile_Generic(engine);
    else
        RegisterScriptFile_Native(engine);
}
} // namespace

// Stores a plain pointer in the engine's user data slot, which GetEngineHost reads back; setting
// null cuts every global off from the host.
void SetEngineHost(asIScriptEngine* engine, ScriptHost* host)
{
    engine->SetUserData(host, kHostUserData);
}

// Null for a null engine or for one whose slot was never set.
ScriptHost* GetEngineHost(asIScriptEngine* engine)
{
    return engine ? static_cast<ScriptHost*>(engine->GetUserData(kHostUserData)) : nullptr;
}

// Later steps depend on earlier ones: the global declarations use string, vec2, camera and
// qo_rectangle, so those types must be registered before RegisterEngineGlobals.
void RegisterEngineApi(asIScriptEngine* engine, RegistrationVariantChoice chooseVariant)
{
    // 1 to 4: containers and text.
    RegisterScriptArray(engine, chooseVariant());
    // chooseVariant is called once for each of the three types, so each type may get a different
    // variant.
    RegisterScriptString(engine, chooseVariant());
    RegisterFileType(engine, chooseVariant());
    // The add-ons check nothing themselves.
    CheckRegistration(engine->GetTypeInfoByName("file") ? 0 : asINVALID_TYPE, "file");
    // Split and join come after the string and array types that they take and return.
    RegisterStringUtils(engine);

    // 5: the value types.
    RegisterValueTypes(engine);

    // 6: the maths add-on.
    RegisterScriptMath(engine);
    // Only fraction is looked up; the other functions of the maths add-on are not checked here.
    CheckRegistration(engine->GetGlobalFunctionByDecl("float fraction(float)") ? 0 : asNO_FUNCTION,
                      "float fraction(float)");

    // 7: the global functions.
    RegisterEngineGlobals(engine);
}
