#include "app/ravelwick.h"

#include "app/quit_watch.h"
#include "app/thread_logic.h"
#include "audio/audio_scene_api.h"
#include "audio/audio_system.h"
#include "core/input.h"
#include "core/input_api.h"
#include "graphics/entity_sprites_api.h"
#include "graphics/font_library.h"
#include "graphics/render_scene_api.h"
#include "graphics/renderer.h"
#include "graphics/renderer_window.h"
#include "graphics/sprite_manager.h"
#include "graphics/text_field_api.h"
#include "online/http_api.h"
#include "online/http_manager.h"
#include "online/level_requests.h"
#include "online/level_sharing_api.h"
#include "online/replay_request_api.h"
#include "online/replay_requests.h"
#include "online/script_error_report.h"
#include "online/url_protocol.h"
#include "platform/heap.h"
#include "platform/process.h"
#include "platform/window.h"
#include "script/script_host.h"
#include "world/particles/particle_api.h"
#include "world/replay/replay.h"
#include "world/scene/scene.h"
#include "world/scene/scene_api.h"
#include "world/scene/scene_registry.h"

RavelwickImpl::RavelwickImpl()
{
    // The renderer and its sprite manager are built before the logic thread starts.
    renderer_ = CreateMainWindowRenderer(this);
    renderer_->CreateSpriteManager();
    logicThread_ = std::make_unique<qoThreadLogic>(this);
    logicThread_->Start();
    // The audio system and the HTTP request manager follow the logic thread.
    audio_ = std::make_unique<qoAudio>();
    httpManager_ = std::make_unique<qoHttpManager>();
    levelRequests_ = std::make_unique<LevelRequests>(httpManager_.get());
    levelSharing_ = std::make_unique<ScriptLevelSharing>(*levelRequests_);
    // A downloaded replay goes into the level scene the scripts made last.
    levelRequests_->SetReplayLoader(
        [](qo_http_request& request)
        {
            ReplayLoad load;
            qo_scene* scene = CurrentScene();
            Replay* replay = scene != nullptr ? scene->GetReplay() : nullptr;
            if (replay == nullptr)
                return load;
            load.outcome = LoadReplayFromRequest(*replay, request) == 1 ? ReplayLoad::Outcome::Loaded
                                                                        : ReplayLoad::Outcome::Failed;
            load.levelName = replay->GetLevelName();
            return load;
        });
    flags_.quit = false;
    flags_.fullscreenWanted = true;
    flags_.timeStep = 0.0f;
}

RavelwickImpl::~RavelwickImpl()
{
    // Renderer, script host, audio system and HTTP request manager go first, the logic thread last.
    logicThread_->Stop();
    quitWatch_.reset();
    // What the scripts still hold (render scenes, text fields, sounds, script objects whose destructors
    // run now) reaches the renderer and the audio system as it goes, so the engine lets go of it while
    // both still stand.
    if (scriptHost_)
        scriptHost_->ShutDownEngine();
    renderer_.reset();
    // The host's pending login, the scripts' requests and the downloads go back to the manager before it
    // goes.
    scriptHost_.reset();
    levelSharing_.reset();
    levelRequests_.reset();
    audio_.reset();
    httpManager_.reset();
    fontLibrary_.reset();
    logicThread_.reset();
    input_.reset();
}

void RavelwickImpl::Initialise()
{
    input_ = std::make_unique<EngineInput>();
    // Then: the font library, OpenAL, the script host with every registration and the module,
    // a full collection, the scripts' initialise, another collection, the virtual texture space.
    fontLibrary_ = std::make_unique<qoFontLibrary>();
    renderer_->SetFontLibrary(fontLibrary_.get());
    fontLibrary_->LoadFonts(renderer_->SpriteManager());
    audio_->Initialise();
    CreateScriptHost();
    scriptHost_->CollectGarbageFull();
    scriptHost_->RunFunction("void initialise()");
    // A failed initialise leaves the host without an engine, and this does nothing.
    scriptHost_->CollectGarbageFull();
    renderer_->SpriteManager()->BuildVirtualSpace();
}

void RavelwickImpl::CreateScriptHost()
{
    scriptHost_ = std::make_unique<ScriptHost>(this, renderer_.get(), renderer_->SpriteManager(),
                                               fontLibrary_.get(), audio_.get(), httpManager_.get(), &flags_);
    scriptHost_->SetErrorReporter(std::make_unique<HttpScriptErrorReporter>(httpManager_.get()));
    scriptHost_->SetupEngine();
    // From here on a quit the scripts keep from happening stops them, "void initialise()" included.
    quitWatch_ = std::make_unique<QuitWatch>(
        [this] { return QuitRequested() || platform::CloseSignalReceived(); }, *scriptHost_);
    // The core registration placed the level-sharing globals; they reach the downloads through this. The
    // subsystems' registrations follow in their fixed order: input, render scene, audio scene, particles
    // and wind, HTTP, entities, scene, sprites, text.
    if (AngelScript::asIScriptEngine* engine = scriptHost_->GetEngine())
    {
        SetLevelSharing(engine, levelSharing_.get());
        RegisterInputApi(engine);
        RegisterRenderSceneApi(engine);
        RegisterAudioSceneApi(engine);
        RegisterParticleApi(engine);
        RegisterHttpApi(engine);
        RegisterEntityApi(engine);
        RegisterSceneApi(engine);
        RegisterReplayRequestApi(engine);
        RegisterSpriteApi(engine);
        RegisterTextApi(engine);
    }
    scriptHost_->Load();
}

void RavelwickImpl::Frame(float timeStep)
{
    flags_.timeStep = timeStep;
    // A close that arrives while the logic thread is still in its frame is noticed, so that a frame that
    // never ends can be stopped.
    logicThread_->handshake().RunMainFrame([this] { BuildFrame(); }, [this] { RenderFrame(); },
                                           [this]
                                           {
                                               if (platform::ClosePending())
                                                   RequestQuit();
                                           });
}

void RavelwickImpl::BuildFrame()
{
    renderer_->UpdateClientSize();
    renderer_->ClearFrameList();
    renderer_->SpriteManager()->UpdateSpriteBuffers();
    renderer_->BuildBatches();
    renderer_->ResetQueues();
}

void RavelwickImpl::RenderFrame()
{
    renderer_->RenderFrame();
    // The heap keeps what is freed (the driver's per-frame memory is told to stay), so the start-up's
    // leftovers and the device objects a size change replaced would stay resident: once a frame has been
    // drawn on new objects, their whole free pages go back.
    if (renderer_->DeviceReady() && renderer_->DeviceBuilds() != heapReturnedAfterBuild_)
    {
        heapReturnedAfterBuild_ = renderer_->DeviceBuilds();
        platform::ReturnFreeHeapPages();
    }
    memoryReport_.AfterFrame(renderer_->Device());
}

void RavelwickImpl::LogicUpdate()
{
    // Replies that arrived since the last frame are in place before the scripts look.
    httpManager_->Update();
    // Protocol URLs become requests here, on the thread that owns the requests.
    StartQueuedProtocolRequests(protocolUrls_, *levelRequests_);
    if (scriptHost_)
        scriptHost_->Step();
}

void RavelwickImpl::LogicDraw()
{
    if (scriptHost_)
        scriptHost_->Draw();
}

Ravelwick::Ravelwick() : impl_(std::make_unique<RavelwickImpl>()) {}

Ravelwick::~Ravelwick() = default;

bool Ravelwick::Frame(float timeStep)
{
    impl_->Frame(timeStep);
    return true;
}

void Ravelwick::Initialise()
{
    impl_->Initialise();
}
