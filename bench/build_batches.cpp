// Batch building against a plain copy of the same vertex bytes, and whole frames on llvmpipe with a
// script queueing 10,000 rectangles.

#include "bench/repository.h"
#include "graphics/render_scene.h"
#include "graphics/render_scene_api.h"
#include "graphics/renderer.h"
#include "platform/gfx/gl_device.h"
#include "platform/gfx/recording_device.h"
#include "script/engine_api.h"
#include "script/engine_globals.h"

#include <angelscript.h>
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

namespace
{
// Every renderer here reports a fixed 1200 by 800 client area through the host callback, and
// UpdateClientSize reads it before the renderer is used.
std::unique_ptr<qoRenderer> MakeRenderer(std::unique_ptr<gfx::Device> device)
{
    RendererHost host;
    host.clientSize = [](int& w, int& h)
    {
        w = 1200;
        h = 800;
    };
    auto renderer = std::make_unique<qoRenderer>(nullptr, std::move(device), host);
    renderer->UpdateClientSize();
    return renderer;
}

// Half sprite-like textured quads (opaque), half flat rectangles (translucent), spread over 8 layers.
void Queue(qo_render_scene& scene, int64_t count)
{
    RenderPrimitive sprite{};
    sprite.Init();
    sprite.SetQuad(BoxTransform(0, 0, 16, 16, 0));
    sprite.SetColour(0xFFFFFFFF, MakeKey(4, kModeMain, 0), kDefaultFogWord);
    // The sprite is set up once and the loop only moves its quad, so every textured quad shares
    // the same colour, key and fog word.
    for (int64_t i = 0; i < count; ++i)
    {
        // Positions run x over -500..499 and y over -300..299 in rows of 1000. For i = 12345 that
        // gives x = -155, y = -288 and layer 1, and as an odd index it becomes a rectangle.
        const float x = float(i % 1000) - 500.0f;
        const float y = float((i / 1000) % 600) - 300.0f;
        const uint32_t layer = uint32_t(i % 8);
        if (i % 2 == 0)
        {
            sprite.SetQuad(BoxTransform(x, y, 16, 16, 0));
            scene.QueuePrimitive(sprite, layer, 0);
        }
        else
        {
            scene.DrawRectangle(layer, 0, x, y, x + 8, y + 8, 0, 0x80FF8040);
        }
    }
}

void BM_BuildBatches(benchmark::State& state)
{
    auto renderer = MakeRenderer(std::make_unique<gfx::RecordingDevice>());
    // The scene is released straight after AddScene, so from then on it lives only as long as the
    // renderer keeps it.
    auto* scene = new qo_render_scene(renderer.get(), nullptr, 8, 1);
    renderer->AddScene(scene);
    scene->Release();
    int64_t built = 0;
    for (auto _ : state)
    {
        // Queueing is left out of the timing; the measured part is BuildBatches, ResetQueues and
        // the quad count.
        state.PauseTiming();
        Queue(*scene, state.range(0));
        state.ResumeTiming();
        renderer->BuildBatches();
        renderer->ResetQueues();
        // Queueing beyond the pool's 65,520 drops quads: count what was built.
        uint32_t quads = 0;
        for (uint32_t i = 0; i < renderer->BatchCount(); ++i)
        {
            quads += renderer->Batch(i).quads;
        }
        built += quads;
    }
    // Items are the quads actually built over all iterations. quads_per_frame divides them by the
    // iteration count, so with Arg(100000) it shows the pool's cap rather than the requested
    // count.
    state.SetItemsProcessed(built);
    state.counters["quads_per_frame"] = double(built) / double(state.iterations());
}
BENCHMARK(BM_BuildBatches)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Queueing and building together, as the frame does it.
void BM_QueueAndBuild(benchmark::State& state)
{
    auto renderer = MakeRenderer(std::make_unique<gfx::RecordingDevice>());
    auto* scene = new qo_render_scene(renderer.get(), nullptr, 8, 1);
    renderer->AddScene(scene);
    scene->Release();
    for (auto _ : state)
    {
        Queue(*scene, state.range(0));
        renderer->BuildBatches();
        renderer->ResetQueues();
    }
    // Here the quad count is assumed rather than counted: it is the requested count capped at
    // 65,520.
    state.SetItemsProcessed(state.iterations() * std::min<int64_t>(state.range(0), 65520));
}
BENCHMARK(BM_QueueAndBuild)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Baseline: copying the vertex bytes of that many quads.
void BM_CopyBaseline(benchmark::State& state)
{
    // Capped like the built count: Arg(100000) copies 65,520 quads, which is 262,080 vertices.
    const size_t quads = size_t(std::min<int64_t>(state.range(0), 65520));
    std::vector<gfx::Vertex> from(quads * 4);
    std::vector<gfx::Vertex> to(quads * 4);
    // Fills the source before timing so its pages are already touched.
    std::memset(from.data(), 1, from.size() * sizeof(gfx::Vertex));
    for (auto _ : state)
    {
        std::memcpy(to.data(), from.data(), from.size() * sizeof(gfx::Vertex));
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(quads));
}
BENCHMARK(BM_CopyBaseline)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Whole frames on llvmpipe: a script queues 10,000 rectangles, then batches, draw and present.
void BM_ScriptFrame(benchmark::State& state)
{
    using namespace AngelScript;
    // The renderer loads the game's shader effect from the working folder.
    InGameFolder inGame;
    auto context = gfx::CreateEglSurfacelessContext();
    if (context == nullptr)
    {
        state.SkipWithError("no EGL surfaceless context");
        return;
    }
    auto renderer = MakeRenderer(gfx::CreateGlDevice(*context));
    if (!renderer->DeviceReady())
    {
        state.SkipWithError("renderer not ready: no shader effect under game/content/shaders");
        return;
    }
    // g_renderer is set before any script runs and cleared only after the renderer is destroyed at
    // the end.
    g_renderer = renderer.get();
    asIScriptEngine* engine = asCreateScriptEngine();
    RegisterEngineApi(engine);
    RegisterRenderSceneApi(engine);
    asIScriptModule* module = engine->GetModule("main", asGM_ALWAYS_CREATE);
    // The script draws a 100 by 100 grid: x steps by 12 from -600, y steps by 6 from -300, and
    // layers cycle over 4. For i = 250 that gives x = 0, y = -288 and layer 2. The colour's top
    // byte is always FF, and the rest comes from the product.
    module->AddScriptSection("main", R"(
        qo_render_scene@ scene;
        void initialise() { @scene = qo_render_scene(4, 1); add_scene_to_renderer(scene); }
        void draw()
        {
            for (uint i = 0; i < 10000; i++)
            {
                float x = float(i % 100) * 12 - 600;
                float y = float(i / 100) * 6 - 300;
                scene.draw_rectangle(i % 4, 0, x, y, x + 10, y + 5, 0, 0xFF000000 | (i * 2654435761));
            }
        }
    )");
    if (module->Build() < 0)
    {
        state.SkipWithError("script did not build");
        engine->ShutDownAndRelease();
        return;
    }
    asIScriptContext* script = engine->CreateContext();
    // initialise runs once, before timing, creating the four-layer scene and adding it to the
    // renderer.
    script->Prepare(module->GetFunctionByDecl("void initialise()"));
    script->Execute();
    asIScriptFunction* draw = module->GetFunctionByDecl("void draw()");
    std::vector<uint32_t> pixels;
    uint32_t w = 0;
    uint32_t h = 0;
    for (auto _ : state)
    {
        // The context is prepared again before each Execute, as AngelScript needs after an
        // execution finishes.
        script->Prepare(draw);
        script->Execute();
        renderer->BuildBatches();
        renderer->ResetQueues();
        renderer->RenderFrame();
        // Waits for the GPU to finish the frame.
        renderer->Device().ReadBackBuffer(pixels, w, h);
    }
    // kIsRate divides the iteration count by the elapsed time, which UseRealTime makes wall-clock
    // time, so the GPU wait is counted.
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    script->Release();
    engine->ShutDownAndRelease();
    // The context and engine go first, then the renderer, and only then is g_renderer cleared.
    renderer.reset();
    g_renderer = nullptr;
}
BENCHMARK(BM_ScriptFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
