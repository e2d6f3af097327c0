#pragma once

#include "translator/persisted_member_names.h"

#include <angelscript.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "script/engine_globals.h"
#include "script/script_host_links.h"

struct AppFlags;

// Where a persisted member of a script class sits: its property index and its type id.
struct PersistMember
{
    int propertyIndex = 0;
    int typeId = 0;
};
using PersistMembers = std::map<std::string, PersistMember>;

// Type ids the persistence code compares members against, looked up after the build or load; negative
// when the type is not registered.
struct PersistTypeIds
{
    int boolId = -1, intId = -1, uintId = -1, floatId = -1, stringId = -1, vec2Id = -1;
    int arrayBoolId = -1, arrayIntId = -1, arrayUintId = -1, arrayFloatId = -1, arrayStringId = -1,
        arrayVec2Id = -1;
};

// Owns the script engine, its one context and the module "main": builds the scripts from their translated
// sources or loads the cached bytecode, runs the entry functions, reports compiler messages and run-time
// failures, and keeps the tables the persistence and level code read. One instance exists.
//
// After a run that does not finish, no script runs again in this process; the engine itself stays alive
// (objects that other threads still hold may belong to it) and is freed by ShutDownEngine or the
// destructor.
class ScriptHost
{
public:
    // The six pointers are stored in their globals for the other subsystems (any may be null in tests);
    // `flags` is the application's shared flags record (time step, quit, full-screen wish).
    ScriptHost(RavelwickImpl* app, qoRenderer* renderer, qoSpriteManager* spriteManager,
               qoFontLibrary* fontLibrary, qoAudio* audio, qoHttpManager* httpManager, AppFlags* flags);
    ~ScriptHost();
    ScriptHost(const ScriptHost&) = delete;
    ScriptHost& operator=(const ScriptHost&) = delete;

    // Message callback, the core registration (RegisterEngineApi) and the context.
    void SetupEngine();
    // Frees the context and the engine with every object the scripts still hold; their release may reach
    // the renderer and the audio system, so the application calls this while both still stand. No script
    // runs afterwards. The destructor does it when nobody did.
    void ShutDownEngine();
    // Translates and builds the sources or loads the cache, then the type ids and the persist index.
    void Load();
    void Compile();
    // Runs one function of module "main" by declaration.
    void RunFunction(const char* declaration);
    // Any thread: no script run starts from now on, and the one in progress, if any, is aborted (the
    // script library allows that from another thread); it then ends as an aborted run. True when a run
    // was in progress. For a quit that a script keeps from happening.
    bool StopRunningScript();
    // Any thread: a number that names the script run in progress (each run gets a new one); 0 between
    // runs.
    uint64_t RunInProgress() const { return runInProgress_; }
    // Logic thread, once per frame: the login poll, then "void main()".
    void Step();
    void Draw();
    void CollectGarbageSteps();
    void CollectGarbageFull();

    // The module's bytecode and the persisted member names to / from content/scripts/main2.
    void SaveByteCodeCache();
    void LoadByteCodeCache();
    void CopyPersistMap();
    // The class's persisted members, or null.
    const PersistMembers* FindPersistMembers(const std::string& className) const;

    // The engine while scripts may run; null when it was never made or after a failed run.
    AngelScript::asIScriptEngine* GetEngine() const { return failed_ ? nullptr : engine_; }
    AngelScript::asIScriptModule* GetModule() const { return failed_ ? nullptr : module_; }
    AngelScript::asIScriptContext* GetContext() const { return failed_ ? nullptr : context_; }
    bool Failed() const { return failed_; }

    AppFlags* Flags() const { return flags_; }
    const PersistTypeIds& TypeIds() const { return typeIds_; }
    PersistedMemberNames& PersistedNames() { return persistedNames_; }
    std::vector<std::string>& FileList() { return fileList_; }

    // Kept by the entity registration.
    void SetEntityType(int typeId, AngelScript::asITypeInfo* type)
    {
        entityTypeId_ = typeId;
        entityType_ = type;
    }
    int EntityTypeId() const { return entityTypeId_; }
    AngelScript::asITypeInfo* EntityType() const { return entityType_; }

    void SetTrackingVersion(uint32_t version) { trackingVersion_ = version; }
    uint32_t TrackingVersion() const { return trackingVersion_; }

    // Installed by the application; both optional.
    void SetErrorReporter(std::unique_ptr<ScriptErrorReporter> reporter)
    {
        errorReporter_ = std::move(reporter);
    }
    // Replaces any pending login; polled by Step until it succeeds.
    void SetPendingLogin(std::unique_ptr<PendingLogin> login) { pendingLogin_ = std::move(login); }
    bool HasPendingLogin() const { return pendingLogin_ != nullptr; }
    int LoginRetryCountdown() const { return loginRetryCountdown_; }

    // Call on every thread that ran scripts, when it ends.
    static void ThreadCleanup();

    static constexpr const char* kModuleName = "main";
    static constexpr const char* kSourcePath = "content_src/scripts/as/main.cpp";

private:
    void ExecuteAndReport();
    void PollLogin();
    void LookUpTypeIds();

    AngelScript::asIScriptEngine* engine_ = nullptr;
    AngelScript::asIScriptContext* context_ = nullptr;
    AngelScript::asIScriptModule* module_ = nullptr;
    // Written by the thread that runs the scripts, read by any.
    std::atomic<bool> failed_{false};
    std::atomic<uint64_t> runInProgress_{0};
    uint64_t runsStarted_ = 0;
    // Set from any thread by StopRunningScript.
    std::atomic<bool> stopRequested_{false};
    AppFlags* flags_ = nullptr;

    std::unique_ptr<PendingLogin> pendingLogin_;
    int loginRetryCountdown_ = 300;
    std::unique_ptr<ScriptErrorReporter> errorReporter_;
    uint32_t trackingVersion_ = 0;

    int entityTypeId_ = 0;
    AngelScript::asITypeInfo* entityType_ = nullptr;
    std::vector<std::string> fileList_;
    std::map<std::string, PersistMembers> persistIndex_;
    PersistTypeIds typeIds_;
    PersistedMemberNames persistedNames_;
};
