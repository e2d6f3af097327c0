#pragma once

// Header-only: every .cpp in this folder is a test program of its own.

#include "audio/audio_scene_api.h"
#include "core/app_flags.h"
#include "graphics/render_scene_api.h"
#include "script/script_host.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"
#include "world/particles/particle_api.h"
#include "world/scene/scene.h"
#include "world/scene/scene_api.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

// A game folder of the test's own, made the working directory, with the user folder inside it.
class LevelTestFolder
{
public:
    LevelTestFolder() : cwd_(dir_.path()), dataHome_("XDG_DATA_HOME", (dir_.path() / "data").c_str()) {}

    const TempDir& dir() const { return dir_; }
    std::vector<uint8_t> Bytes(const std::string& relative) const
    {
        const std::string text = TempDir::Read(dir_ / relative);
        return {text.begin(), text.end()};
    }
    void Put(const std::string& relative, const std::vector<uint8_t>& bytes) const
    {
        dir_.Write(relative, std::string(bytes.begin(), bytes.end()));
    }

private:
    TempDir dir_;
    ScopedWorkingDir cwd_;
    ScopedEnv dataHome_;
};

// A script host whose module declares the scripts' level object, for scenes whose files and checkpoints
// carry it. Build it inside a LevelTestFolder: the sources are written there.
class LevelScripts
{
public:
    explicit LevelScripts(const TempDir& dir)
    {
        dir.Write("content_src/scripts/source/main.cpp", R"(
class LevelState
{
    persist int coins;
    persist string note;
}
LevelState level_persist;
LevelState temp_level_persist;
void set_state() { level_persist.coins = 7; level_persist.note = "saved"; }
void change_state() { level_persist.coins = 99; level_persist.note = "changed"; }
void clear_state() { level_persist.coins = 0; level_persist.note = ""; }
string state() { return level_persist.coins + " " + level_persist.note; }
string summary() { return temp_level_persist.coins + " " + temp_level_persist.note; }
string read_summary(const string &in name)
{
    temp_level_persist.coins = -1;
    temp_level_persist.note = "none";
    bool read = load_level_stats(name);
    return (read ? "read " : "not read ") + summary();
}
)");
        host_ = std::make_unique<ScriptHost>(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &flags_);
        host_->SetupEngine();
        RegisterRenderSceneApi(host_->GetEngine());
        RegisterAudioSceneApi(host_->GetEngine());
        RegisterParticleApi(host_->GetEngine());
        RegisterEntityApi(host_->GetEngine());
        RegisterSceneApi(host_->GetEngine());
        testing::internal::CaptureStderr();
        host_->Load();
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(host_->GetModule(), nullptr) << log;
    }

    ScriptHost& host() { return *host_; }
    void Run(const char* declaration) { host_->RunFunction(declaration); }
    // "string name()", or with an argument "string name(const string &in)".
    std::string Text(const std::string& name, const std::string* argument = nullptr)
    {
        using namespace AngelScript;
        const std::string declaration = "string " + name + (argument ? "(const string &in)" : "()");
        asIScriptFunction* function = host_->GetModule()->GetFunctionByDecl(declaration.c_str());
        asIScriptContext* context = host_->GetEngine()->CreateContext();
        std::string text = "<failed>";
        if (function != nullptr && context->Prepare(function) >= 0 &&
            (argument == nullptr || context->SetArgObject(0, const_cast<std::string*>(argument)) >= 0) &&
            context->Execute() == asEXECUTION_FINISHED)
        {
            text = *static_cast<const std::string*>(context->GetReturnObject());
        }
        context->Release();
        return text;
    }

private:
    AppFlags flags_;
    std::unique_ptr<ScriptHost> host_;
};

// A scene without renderer or audio; with a script host when given one.
class TestScene
{
public:
    explicit TestScene(const std::string& name, ScriptHost* host = nullptr)
    {
        qo_scene::Services services;
        services.scriptHost = host;
        services.engine = host != nullptr ? host->GetEngine() : nullptr;
        scene_ = new qo_scene(services, 21, 25, name);
        scene_->update();
    }
    ~TestScene() { scene_->Release(); }
    TestScene(const TestScene&) = delete;
    TestScene& operator=(const TestScene&) = delete;

    qo_scene* operator->() const { return scene_; }
    qo_scene& operator*() const { return *scene_; }

    // Tile (x, 0) of the main layer: its sprite tile, or 0 when the tile is empty.
    int SpriteAt(int x, int y = 0) const
    {
        const tile_info tile = scene_->get_tile(x, y, 19);
        return tile.is_solid() ? tile.get_sprite_tile() : 0;
    }
    void Put(int x, int sprite, int y = 0) const
    {
        scene_->set_tile(x, y, 19, true, 0, 1, uint8_t(sprite), 0);
    }
    void MoveCamera(float x) const
    {
        scene_->set_camera({x, 0.0f, 1.0f, 0.0f});
        scene_->update();
        scene_->process_pending();
    }

private:
    qo_scene* scene_;
};

// Runs `work` and returns what it wrote to the log.
template <typename Work> std::string CaptureLog(Work&& work)
{
    testing::internal::CaptureStderr();
    work();
    return testing::internal::GetCapturedStderr();
}
