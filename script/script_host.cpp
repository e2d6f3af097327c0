#include "script/script_host.h"

#include "core/app_flags.h"
#include "core/debug_stream.h"
#include "core/level_location.h"
#include "core/user_folder.h"
#include "script/bytecode_cache.h"
#include "script/engine_api.h"
#include "script/module_builder.h"
#include "script/script_report.h"
#include "translator/script_translator.h"

#include <filesystem>
#include <system_error>

using namespace AngelScript;

namespace
{
constexpr int kGarbageStepsPerRun = 200;
constexpr int kLoginRetryFrames = 300;
// Recursion past either limit is a script exception ("Stack overflow"), not a process that grows until it
// is killed. The library grows its call stack a few levels at a time, copying it whole, so the depth is
// kept where that copying still takes a moment.
constexpr int kMaxScriptStackBytes = 4 << 20;
constexpr int kMaxScriptCallDepth = 10000;

void CreateFolder(const std::filesystem::path& folder)
{
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
}
} // namespace

ScriptHost::ScriptHost(RavelwickImpl* app, qoRenderer* renderer, qoSpriteManager* spriteManager,
                       qoFontLibrary* fontLibrary, qoAudio* audio, qoHttpManager* httpManager,
                       AppFlags* flags)
    : flags_(flags)
{
    g_app = app;
    g_renderer = renderer;
    g_sprite_manager = spriteManager;
    g_font_library = fontLibrary;
    g_audio = audio;
    g_http_manager = httpManager;

    std::error_code error;
    const std::filesystem::path cwd = std::filesystem::current_path(error);
    debugStream << "\ncwd: " << cwd.string() << "\n";

    for (const char* folder : {"", "user", "user/save"})
        CreateDirectoryInUserFolder(folder);
    CreateLevelFolder(LevelLocation::Downloaded);
    CreateLevelFolder(LevelLocation::User);
    CreateFolder("content/scripts");

    engine_ = asCreateScriptEngine();
    if (engine_ == nullptr)
    {
        debugStream << "Failed to create script engine.\n";
        return;
    }
    // The host collects explicitly: 200 steps after each run, full cycles around "void initialise()".
    engine_->SetEngineProperty(asEP_AUTO_GARBAGE_COLLECT, false);
    // get_/set_ pairs declared with `property` act as properties, while a method of the same name (such
    // as length()) stays callable.
    engine_->SetEngineProperty(asEP_PROPERTY_ACCESSOR_MODE, 3);
    engine_->SetEngineProperty(asEP_MAX_STACK_SIZE, kMaxScriptStackBytes);
    engine_->SetEngineProperty(asEP_MAX_CALL_STACK_SIZE, kMaxScriptCallDepth);
    SetEngineHost(engine_, this);

    g_script_host = this;
    g_user_uid = 0;
}

ScriptHost::~ScriptHost()
{
    ShutDownEngine();
    if (g_script_host == this)
    {
        // The objects these point at are being freed by their owner; nothing may reach them through us.
        g_script_host = nullptr;
        g_app = nullptr;
        g_renderer = nullptr;
        g_sprite_manager = nullptr;
        g_font_library = nullptr;
        g_audio = nullptr;
        g_http_manager = nullptr;
    }
}

void ScriptHost::ShutDownEngine()
{
    if (context_ != nullptr)
        context_->Release();
    context_ = nullptr;
    // Script destructors run in here and may still call into the host.
    if (engine_ != nullptr)
        engine_->ShutDownAndRelease();
    engine_ = nullptr;
    module_ = nullptr;
    entityType_ = nullptr;
    failed_ = true;
}

void ScriptHost::SetupEngine()
{
    asIScriptEngine* engine = GetEngine();
    if (engine == nullptr)
        return;
    engine->SetMessageCallback(asFUNCTION(ScriptMessageCallback), flags_, asCALL_CDECL);
    RegisterEngineApi(engine);
    if (context_ == nullptr)
        context_ = engine->CreateContext();
}

void ScriptHost::Load()
{
    Compile();
    asIScriptEngine* engine = GetEngine();
    if (engine == nullptr)
        return;
    module_ = engine->GetModule(kModuleName, asGM_ONLY_IF_EXISTS);
    LookUpTypeIds();
    CopyPersistMap();
}

void ScriptHost::Compile()
{
    int sourcesRead = 0;
    {
        // The translated folder is not kept with the sources, so a fresh checkout lacks it.
        if (std::filesystem::is_directory(ScriptTranslator::kSourceFolder))
            CreateFolder(ScriptTranslator::kOutputFolder);
        ScriptTranslator translator;
        sourcesRead = translator.TranslateAll("main.cpp", persistedNames_);
    }

    // Without sources, a translation left from an earlier start brings no persisted member names: built,
    // it would load none of the saved state, save empty files over it and a cache without them. The
    // cache holds both the scripts and their names, so it wins whenever it is there.
    std::error_code error;
    if (sourcesRead == 0 && std::filesystem::exists(kByteCodeCachePath, error))
    {
        asIScriptEngine* engine = GetEngine();
        if (engine == nullptr || engine->GetModule(kModuleName, asGM_ALWAYS_CREATE) == nullptr)
        {
            debugStream << "Failed to start new module: " << kModuleName << "\n";
            return;
        }
        LoadByteCodeCache();
        return;
    }

    switch (BuildModuleFromFile(GetEngine(), kModuleName, kSourcePath))
    {
    case ModuleBuildResult::NoModule:
        debugStream << "Failed to start new module: " << kModuleName << "\n";
        return;
    case ModuleBuildResult::Built:
        SaveByteCodeCache();
        return;
    case ModuleBuildResult::NoSource:
    case ModuleBuildResult::Failed:
        LoadByteCodeCache();
        return;
    }
}

void ScriptHost::SaveByteCodeCache()
{
    asIScriptEngine* engine = GetEngine();
    if (engine == nullptr)
        return;
    ::SaveByteCodeCache(kByteCodeCachePath, persistedNames_,
                        engine->GetModule(kModuleName, asGM_ONLY_IF_EXISTS));
}

void ScriptHost::LoadByteCodeCache()
{
    asIScriptEngine* engine = GetEngine();
    if (engine == nullptr)
        return;
    ::LoadByteCodeCache(kByteCodeCachePath, persistedNames_,
                        engine->GetModule(kModuleName, asGM_ONLY_IF_EXISTS));
}

void ScriptHost::LookUpTypeIds()
{
    asIScriptEngine* engine = GetEngine();
    if (engine == nullptr)
        return;
    auto id = [engine](const char* declaration) { return engine->GetTypeIdByDecl(declaration); };
    typeIds_.boolId = id("bool");
    typeIds_.intId = id("int");
    typeIds_.uintId = id("uint");
    typeIds_.floatId = id("float");
    typeIds_.stringId = id("string");
    typeIds_.vec2Id = id("vec2");
    typeIds_.arrayBoolId = id("array<bool>");
    typeIds_.arrayIntId = id("array<int>");
    typeIds_.arrayUintId = id("array<uint>");
    typeIds_.arrayFloatId = id("array<float>");
    typeIds_.arrayStringId = id("array<string>");
    typeIds_.arrayVec2Id = id("array<vec2>");
}

void ScriptHost::CopyPersistMap()
{
    persistIndex_.clear();
    for (const auto& [className, members] : persistedNames_)
        persistIndex_[className];
    asIScriptEngine* engine = GetEngine();
    if (engine == nullptr || module_ == nullptr)
        return;

    for (auto& [className, index] : persistIndex_)
    {
        const int typeId = module_->GetTypeIdByDecl(className.c_str());
        if (typeId < 0)
            continue;
        for (asITypeInfo* type = engine->GetTypeInfoById(typeId); type != nullptr; type = type->GetBaseType())
        {
            const auto names = persistedNames_.find(type->GetName());
            if (names == persistedNames_.end())
                continue;
            for (asUINT property = 0; property < type->GetPropertyCount(); ++property)
            {
                const char* name = nullptr;
                int propertyTypeId = 0;
                type->GetProperty(property, &name, &propertyTypeId);
                if (name != nullptr && names->second.count(name) != 0)
                    index[name] = PersistMember{static_cast<int>(property), propertyTypeId};
            }
        }
    }
}

const PersistMembers* ScriptHost::FindPersistMembers(const std::string& className) const
{
    const auto found = persistIndex_.find(className);
    return found == persistIndex_.end() ? nullptr : &found->second;
}

void ScriptHost::RunFunction(const char* declaration)
{
    asIScriptEngine* engine = GetEngine();
    if (engine == nullptr)
        return;
    asIScriptModule* module = engine->GetModule(kModuleName, asGM_ONLY_IF_EXISTS);
    asIScriptFunction* function = nullptr;
    if (module == nullptr)
        debugStream << "Module does not exist: " << kModuleName << "\n";
    else if ((function = module->GetFunctionByDecl(declaration)) == nullptr)
        debugStream << "The function '" << declaration << "' was not found.\n";
    else if (context_ == nullptr || context_->Prepare(function) < 0)
    {
        function = nullptr;
        debugStream << "Failed to prepare the context.\n";
    }
    if (function == nullptr)
    {
        // No script runs again; the engine is kept until shutdown.
        failed_ = true;
        return;
    }
    // Marked running before the stop request is tested, so a stop from another thread either keeps this
    // run from starting or sees it running and aborts it.
    runInProgress_ = ++runsStarted_;
    if (stopRequested_)
        failed_ = true;
    else
        ExecuteAndReport();
    runInProgress_ = 0;
    if (!failed_)
        CollectGarbageSteps();
}

bool ScriptHost::StopRunningScript()
{
    stopRequested_ = true;
    if (runInProgress_ == 0 || context_ == nullptr)
        return false;
    context_->Abort();
    return true;
}

void ScriptHost::ExecuteAndReport()
{
    const int result = context_->Execute();
    if (result == asEXECUTION_FINISHED)
        return;
    if (flags_ != nullptr)
        flags_->fullscreenWanted = false;
    const ScriptFailure failure = ReportScriptFailure(context_, result);
    if (failure.exception && errorReporter_ != nullptr)
        errorReporter_->Send(failure.description, failure.callStack, trackingVersion_);
    failed_ = true;
}

void ScriptHost::Step()
{
    PollLogin();
    RunFunction("void main()");
}

void ScriptHost::Draw()
{
    RunFunction("void draw()");
}

void ScriptHost::PollLogin()
{
    if (pendingLogin_ == nullptr)
        return;
    debugStream << ".";
    if (!pendingLogin_->IsDone())
        return;
    uint32_t userId = 0;
    if (pendingLogin_->ParseReply(userId))
    {
        g_user_uid = userId;
        g_logged_in = true;
        debugStream << "LOGGED IN WITH USER ID " << static_cast<unsigned>(g_user_uid) << "\n";
        pendingLogin_.reset();
        return;
    }
    if (loginRetryCountdown_-- <= 0)
    {
        loginRetryCountdown_ = kLoginRetryFrames;
        pendingLogin_->Submit();
    }
}

void ScriptHost::CollectGarbageSteps()
{
    asIScriptEngine* engine = GetEngine();
    if (engine == nullptr)
        return;
    for (int step = 0; step < kGarbageStepsPerRun; ++step)
        engine->GarbageCollect(asGC_ONE_STEP);
}

void ScriptHost::CollectGarbageFull()
{
    asIScriptEngine* engine = GetEngine();
    if (engine != nullptr)
        engine->GarbageCollect(asGC_FULL_CYCLE);
}

void ScriptHost::ThreadCleanup()
{
    asThreadCleanup();
}
