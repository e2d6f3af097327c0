// Drawing a screenful of tiles with their edge strips and caps against queueing the same number of
// plain sprite quads, the least any tile drawing has to do.

#include "bench/recording_stage.h"
#include "world/drawing/scene_drawing.h"
#include "world/scene/scene.h"

#include <benchmark/benchmark.h>

namespace
{
struct Stage
{
    Stage()
    {
        SpriteSet& set = recording.AddSpriteSet("tiles");
        tile = recording.AddTileSprite(set, "tile1");
        qoSpriteManager& manager = recording.Manager();
        manager.CreateSpriteBuffer("tiles", 2040, 1020);
        buffer = manager.FindSpriteBuffer("tiles");

        qo_scene::Services services;
        services.renderer = recording.renderer.get();
        services.spriteManager = &manager;
        scene = new qo_scene(services, 21, 25, "bench");
        recording.renderer->AddScene(scene->RenderScene());
        scene->Drawing().SetTilesetIndex("tiles", 1);
        scene->Drawing().SetSpriteBuffer("tiles");
        scene->update();
        // Ledges of 3 rows with a row of air between: every tile shows its body and most have edges.
        for (int32_t y = -8; y < 8; ++y)
            for (int32_t x = -13; x < 13; ++x)
                if ((y & 3) != 3)
                    scene->set_tile(x, y, 19, true, 0, 1, 1, 0);
    }
    ~Stage() { scene->Release(); }

    void Reset() { recording.ClearQueues(*scene->RenderScene()); }

    RecordingStage recording;
    Sprite* tile = nullptr;
    qoSpriteBuffer* buffer = nullptr;
    qo_scene* scene = nullptr;
};

void BM_DrawTiles(benchmark::State& state)
{
    Stage stage;
    uint32_t quads = 0;
    for (auto _ : state)
    {
        stage.scene->Drawing().DrawTiles(19, 19, false);
        quads = QueuedQuads(*stage.scene->RenderScene());
        stage.Reset();
    }
    state.counters["quads"] = quads;
    state.SetItemsProcessed(int64_t(state.iterations()) * quads);
}
BENCHMARK(BM_DrawTiles)->Unit(benchmark::kMicrosecond);

// Baseline: as many one-piece sprite quads queued straight into the same render scene.
void BM_QueueSpritesBaseline(benchmark::State& state)
{
    Stage stage;
    stage.scene->Drawing().DrawTiles(19, 19, false);
    const uint32_t quads = QueuedQuads(*stage.scene->RenderScene());
    stage.Reset();
    qo_render_scene& render = *stage.scene->RenderScene();
    for (auto _ : state)
    {
        QueuePlainQuads(render, *stage.tile, stage.buffer, quads);
        stage.Reset();
    }
    state.counters["quads"] = quads;
    state.SetItemsProcessed(int64_t(state.iterations()) * quads);
}
BENCHMARK(BM_QueueSpritesBaseline)->Unit(benchmark::kMicrosecond);
} // namespace
