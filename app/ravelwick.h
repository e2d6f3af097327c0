#pragma once

#include "app/app.h"
#include "app/memory_report.h"
#include "core/app_flags.h"
#include "online/protocol_url_queue.h"

#include <atomic>
#include <memory>

class EngineInput;
class qoAudio;
class qoFontLibrary;
class qoHttpManager;
class LevelRequests;
class qoRenderer;
class qoThreadLogic;
class QuitWatch;
class ScriptHost;
class ScriptLevelSharing;

// The engine's large parts and the work of one frame on each thread.
class RavelwickImpl
{
public:
    RavelwickImpl();
    ~RavelwickImpl();
    RavelwickImpl(const RavelwickImpl&) = delete;
    RavelwickImpl& operator=(const RavelwickImpl&) = delete;

    void Initialise();
    // Main thread: hands the next frame to the logic thread and renders the previous one.
    void Frame(float timeStep);
    void CreateScriptHost();

    // Logic thread, under lock A: the HTTP update and the scripts' main.
    void LogicUpdate();
    // Logic thread, under locks A and B: the scripts' draw.
    void LogicDraw();

    // Any thread: the user or the program wants out (a close not yet carried out, or the loop has ended).
    void RequestQuit() { quitRequested_ = true; }
    bool QuitRequested() const { return quitRequested_; }

    AppFlags& flags() { return flags_; }
    qoRenderer& renderer() { return *renderer_; }
    qoThreadLogic& logicThread() { return *logicThread_; }
    ScriptHost* scriptHost() { return scriptHost_.get(); }
    // Protocol URLs waiting for the logic thread.
    ProtocolUrlQueue& protocolUrls() { return protocolUrls_; }

private:
    // Main thread, under lock B: turns what the last draw queued into batches.
    void BuildFrame();
    // Main thread, outside both locks: draws the batches and presents.
    void RenderFrame();

    AppFlags flags_;
    std::atomic<bool> quitRequested_{false};
    std::unique_ptr<EngineInput> input_;
    std::unique_ptr<qoRenderer> renderer_;
    std::unique_ptr<qoFontLibrary> fontLibrary_;
    std::unique_ptr<qoThreadLogic> logicThread_;
    std::unique_ptr<qoAudio> audio_;
    std::unique_ptr<qoHttpManager> httpManager_;
    std::unique_ptr<LevelRequests> levelRequests_;
    // What the scripts' level-sharing functions reach; outlives the script host's engine.
    std::unique_ptr<ScriptLevelSharing> levelSharing_;
    std::unique_ptr<ScriptHost> scriptHost_;
    ProtocolUrlQueue protocolUrls_;
    // Made with the script host, gone before its engine.
    std::unique_ptr<QuitWatch> quitWatch_;
    // The renderer's device build after whose first frame the heap last gave its free pages back.
    uint32_t heapReturnedAfterBuild_ = 0;
    MemoryReport memoryReport_;
};

class Ravelwick : public qoApp
{
public:
    Ravelwick();
    ~Ravelwick() override;
    bool Frame(float timeStep) override;
    void Initialise() override;

    RavelwickImpl& impl() { return *impl_; }

private:
    std::unique_ptr<RavelwickImpl> impl_;
};
