// Drawing a screenful of tiles with their edge strips and caps against queueing the same number of
// plain sprite quads, the least any tile drawing has to do.

#include "core/memory_pool.h"
#include "graphics/render_scene.h"
#include "graphics/renderer.h"
#include "graphics/sprite_manager.h"
#include "graphics/sprite_set.h"
#include "platform/gfx/recording_device.h"
#include "world/drawing/scene_drawing.h"
#include "world/scene/scene.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

namespace
{
struct Stage
{
    Stage()
    {
        RendererHost host;
        host.clientSize = [](int& w, int& h)
        {
            w = 1200;
            h = 800;
        };
        renderer = std::make_unique<qoRenderer>(nullptr, std::make_unique<gfx::RecordingDevice>(), host);
        renderer->CreateSpriteManager();
        renderer->UpdateClientSize();
        qoSpriteManager* manager = renderer->SpriteManager();
        manager->LoadSpriteSet("tiles");
        SpriteSet* set = manager->FindSpriteSet("tiles");
        for (uint8_t p = 0; p < 30; ++p)
        {
            auto* data = static_cast<uint8_t*>(PoolAlloc(4));
            std::memset(data, 0, 4);
            set->AddPage(p, 0, data, 4);
        }
        auto sprite = CreateSprite(30, 30);
        sprite->name = "tile1";
        for (uint16_t f = 0; f < 30; ++f)
        {
            sprite->frames[f].pieceCount = 1;
            sprite->frames[f].firstPiece = f;
            sprite->pieces[f] = SpritePiece{f, 0, 0, 96, 96, 0, int16_t(f >= 15 && f < 25 ? -48 : 0)};
        }
        tile = sprite.get();
        set->AddSprite(std::move(sprite));
        manager->CreateSpriteBuffer("tiles", 2040, 1020);
        buffer = manager->FindSpriteBuffer("tiles");

        qo_scene::Services services;
        services.renderer = renderer.get();
        services.spriteManager = manager;
        scene = new qo_scene(services, 21, 25, "bench");
        renderer->AddScene(scene->RenderScene());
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

    void Reset()
    {
        scene->RenderScene()->ResetBuckets();
        renderer->Pool().Reset();
    }

    std::unique_ptr<qoRenderer> renderer;
    Sprite* tile = nullptr;
    qoSpriteBuffer* buffer = nullptr;
    qo_scene* scene = nullptr;
};

uint32_t QueuedQuads(qo_render_scene& scene)
{
    uint32_t count = 0;
    for (uint32_t bucket = 0; bucket < scene.BucketCount(); ++bucket)
        for (PrimitiveChunk* chunk = scene.BucketHead(bucket); chunk != nullptr; chunk = chunk->next)
            count += chunk->count;
    return count;
}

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
        for (uint32_t i = 0; i < quads; ++i)
        {
            render.QueueSprite(19, 10, stage.tile->globalIndex, i % 30, kModeMain, 0, 0xFFFFFFFF,
                               stage.buffer, float(i % 26) * 48.0f - 600.0f,
                               float(i / 26 % 16) * 48.0f - 384.0f, 0.0f, 0.5f, 0.5f);
        }
        stage.Reset();
    }
    state.counters["quads"] = quads;
    state.SetItemsProcessed(int64_t(state.iterations()) * quads);
}
BENCHMARK(BM_QueueSpritesBaseline)->Unit(benchmark::kMicrosecond);
} // namespace
