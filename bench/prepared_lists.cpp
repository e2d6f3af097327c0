#include "audio/audio_scene_api.h"
#include "graphics/render_scene_api.h"
#include "script/engine_api.h"
#include "world/entities/entity.h"
#include "world/scene/scene.h"
#include "world/scene/scene_api.h"

#include "tests/world/entity_class.h"

#include <angelscript.h>
#include <benchmark/benchmark.h>

#include <vector>

// The step loop's prepared list over a populated window, against collecting the same script objects from
// one flat array: the difference is what the segment walk, the position test and the references cost.
namespace
{
using namespace AngelScript;

const std::string kSource = EntityClass("thing", "", "float px, float py", "x = px; y = py;") + R"(
void populate(qo_scene@ s, int perSegment)
{
    s.update();
    for (int sx = -3; sx <= 4; ++sx)
        for (int sy = -3; sy <= 4; ++sy)
            for (int i = 0; i < perSegment; ++i)
            {
                thing t(sx * 768 + 40 + i * 60, sy * 768 + 300);
                s.add_entity_streaming(t.self, false);
            }
    s.process_pending();
}
)";

constexpr int kPerSegment = 10;
constexpr int kEntities = 64 * kPerSegment;

// An engine with the world registered, its scripts built, and a scene of 640 entities in the 8 x 8
// segments around the camera.
class World
{
public:
    World()
    {
        engine_ = asCreateScriptEngine();
        RegisterEngineApi(engine_);
        RegisterRenderSceneApi(engine_);
        RegisterAudioSceneApi(engine_);
        RegisterEntityApi(engine_);
        RegisterSceneApi(engine_);
        asIScriptModule* module = engine_->GetModule("bench", asGM_ALWAYS_CREATE);
        module->AddScriptSection("bench", kSource.c_str());
        module->Build();
        qo_scene::Services services;
        services.engine = engine_;
        scene_ = new qo_scene(services, 21, 25, "bench");
        engine_->NotifyGarbageCollectorOfNewObject(scene_, engine_->GetTypeInfoByName("qo_scene"));
        asIScriptContext* context = engine_->CreateContext();
        context->Prepare(module->GetFunctionByDecl("void populate(qo_scene@, int)"));
        scene_->AddRef();
        context->SetArgObject(0, scene_);
        scene_->Release();
        context->SetArgDWord(1, kPerSegment);
        context->Execute();
        context->Release();
    }
    ~World()
    {
        scene_->Release();
        engine_->ShutDownAndRelease();
    }
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    qo_scene& scene() { return *scene_; }

private:
    asIScriptEngine* engine_ = nullptr;
    qo_scene* scene_ = nullptr;
};

// Baseline: the same objects copied from one array into a list and read back.
void BM_FlatList(benchmark::State& state)
{
    World world;
    std::vector<asIScriptObject*> all;
    for (qo_entity* entity : world.scene().Entities())
    {
        all.push_back(entity->Object());
    }
    std::vector<asIScriptObject*> list;
    list.reserve(4096);
    for (auto _ : state)
    {
        list.clear();
        for (asIScriptObject* object : all)
        {
            list.push_back(object);
        }
        for (asIScriptObject* object : list)
        {
            benchmark::DoNotOptimize(object);
        }
    }
    state.SetItemsProcessed(state.iterations() * kEntities);
}
BENCHMARK(BM_FlatList);

// prepare_step over the 8 x 8 segments, then every element handed out and released as a script would.
void BM_PrepareStep(benchmark::State& state)
{
    World world;
    for (auto _ : state)
    {
        const int32_t count = world.scene().prepare_step();
        for (int32_t i = 0; i < count; ++i)
        {
            asIScriptObject* object = world.scene().get_prepared_element(i);
            benchmark::DoNotOptimize(object);
            object->Release();
        }
    }
    state.SetItemsProcessed(state.iterations() * kEntities);
}
BENCHMARK(BM_PrepareStep);
} // namespace
