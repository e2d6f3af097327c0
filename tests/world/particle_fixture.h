#pragma once

// Test helper for the particle tests: a working folder of its own, a renderer over the recording device
// with a sprite buffer "particles" and the sprite set "pe" (sprites "spark" of 3 frames and "dust" of 1)
// built from real PNG frames, and an engine drawing into a render scene of that renderer.

#include "graphics/png.h"
#include "graphics/render_scene.h"
#include "graphics/sprite_builder.h"
#include "graphics/sprite_manager.h"
#include "script/engine_globals.h"
#include "tests/graphics/renderer_fixture.h"
#include "tests/support/temp_dir.h"
#include "world/particles/particle_engine.h"
#include "world/particles/script_ref.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

inline std::string CapturedLog(const std::function<void()>& run)
{
    testing::internal::CaptureStderr();
    run();
    return testing::internal::GetCapturedStderr();
}

class ParticleFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        r.renderer->UpdateClientSize();
        CapturedLog([&] { r.renderer->CreateSpriteManager(); });
        manager = r.renderer->SpriteManager();
        g_renderer = r.renderer.get();
        // Frames of different widths, so a drawn quad tells which frame it shows.
        WriteFrame("content_src/sprites/pe/spark0001.png", 4);
        WriteFrame("content_src/sprites/pe/spark0002.png", 6);
        WriteFrame("content_src/sprites/pe/spark0003.png", 8);
        WriteFrame("content_src/sprites/pe/dust0001.png", 4);
        manager->CreateSpriteBuffer("particles", 1024, 1024);
        CapturedLog(
            [&]
            {
                qoSpriteBuilder builder(manager, "pe");
                builder.SetPath("pe/");
                builder.Add(2, 2, "spark");
                builder.Add(2, 2, "dust");
                builder.Build();
            });
        scene = r.AddScene(32, 4);
    }
    void TearDown() override { g_renderer = nullptr; }

    static void WriteFrame(const std::string& path, uint32_t size)
    {
        qoImage image;
        ASSERT_TRUE(image.Create(size, size));
        for (uint32_t i = 0; i < size * size; ++i)
            image.Pixels()[i] = 0xFFFFFFFF;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        ASSERT_EQ(write_png_file(image, path), 1);
    }

    // An engine over the scene, with the set "pe" bound.
    ScriptRef<qo_particle_engine> MakeEngine(qo_audio_scene* audio = nullptr, qo_fluid* fluid = nullptr)
    {
        auto engine = ScriptRef<qo_particle_engine>::Adopt(
            new qo_particle_engine(scene, audio, fluid, manager, "particles"));
        engine->add_sprite_set("pe");
        return engine;
    }

    // Queued quads in the scene since the last reset.
    std::vector<RenderPrimitive*> Queued() const
    {
        std::vector<RenderPrimitive*> result;
        for (uint32_t bucket = 0; bucket < scene->BucketCount(); ++bucket)
            for (PrimitiveChunk* chunk = scene->BucketHead(bucket); chunk != nullptr; chunk = chunk->next)
                for (uint32_t i = 0; i < chunk->count; ++i)
                    result.push_back(&chunk->slots[i]);
        return result;
    }

    TempDir dir;
    ScopedWorkingDir cwd{dir.path()};
    RecordingRenderer r;
    qoSpriteManager* manager = nullptr;
    qo_render_scene* scene = nullptr;
};

// A type with one sprite and no randomness in its motion.
inline ScriptRef<qo_particle_type> PlainType(qo_particle_engine& engine, const std::string& sprite)
{
    auto type = ScriptRef<qo_particle_type>::Adopt(engine.add_particle_type());
    type->add_sprite(sprite);
    type->life_add = 0.0f;
    type->frame_speed_add = 0.0f;
    type->scale_add = 0.0f;
    type->wind_scale_add = 0.0f;
    type->flip_x = false;
    type->flip_y = false;
    return type;
}

// A global emitter of one entry of the type, spreads 0.
inline ScriptRef<qo_global_emitter> PlainEmitter(qo_particle_engine& engine, const std::string& name,
                                                 qo_particle_type& type, float density, bool burst)
{
    auto emitter = ScriptRef<qo_global_emitter>::Adopt(engine.add_global_emitter(name));
    type.AddRef();
    emitter->add_particle_type(&type);
    EmitterTypeEntry& entry = emitter->entries.back();
    entry.density = density;
    entry.density_add = 0.0f;
    entry.speed_add = 0.0f;
    emitter->burst = burst;
    return emitter;
}
