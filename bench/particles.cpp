// Particles updated and drawn per millisecond with 32767 live particles drifting in the wind: the
// engine's update (emitters, motion, wind sampling) and draw (sprite quads into a render scene over the
// recording device), against a baseline that only moves the same particles by their velocity. Reports
// particles per second for both; their ratio is what the engine's step costs over bare motion.

#include "graphics/image.h"
#include "graphics/png.h"
#include "graphics/render_scene.h"
#include "graphics/renderer.h"
#include "graphics/sprite_builder.h"
#include "graphics/sprite_manager.h"
#include "platform/gfx/recording_device.h"
#include "world/particles/fluid.h"
#include "world/particles/particle_engine.h"
#include "world/particles/script_ref.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <vector>

namespace fs = std::filesystem;

namespace
{
constexpr uint32_t kParticles = qo_particle_engine::kMaxLiveParticles;
constexpr float kRadius = 1500.0f;

std::vector<Particle> Particles(uint32_t sprite, uint32_t frames)
{
    std::mt19937 random(42);
    // All within the 1200 x 675 view, so none is culled.
    std::uniform_real_distribution<float> position(-550.0f, 550.0f);
    std::uniform_real_distribution<float> speed(-3.0f, 3.0f);
    std::vector<Particle> particles(kParticles);
    for (Particle& p : particles)
    {
        p.x = p.previous_x = position(random);
        p.y = p.previous_y = position(random) * 0.5f;
        p.vx = speed(random);
        p.vy = speed(random);
        p.friction_x = p.friction_y = 0.01f;
        p.wind_scale = 10.0f;
        p.looping = 1;
        p.life = 1e9f;
        p.frame_speed = 10.0f;
        p.frame_count = frames;
        p.sprite = sprite;
        p.layer = 1;
    }
    return particles;
}

// A renderer over the recording device with one 8 x 8 sprite of 2 frames, in a folder of its own.
struct Stage
{
    Stage()
    {
        folder = fs::temp_directory_path() / ("ravelwick-bench-particles-" + std::to_string(::getpid()));
        fs::create_directories(folder / "content_src/sprites/bench");
        previous = fs::current_path();
        fs::current_path(folder);
        qoImage image;
        image.Create(8, 8);
        for (uint32_t i = 0; i < 64; ++i)
            image.Pixels()[i] = 0xFFFFFFFF;
        write_png_file(image, "content_src/sprites/bench/dot0001.png");
        write_png_file(image, "content_src/sprites/bench/dot0002.png");

        RendererHost host;
        host.clientSize = [](int& w, int& h)
        {
            w = 1200;
            h = 800;
        };
        host.messageBox = [](const std::string&, const std::string&) {};
        renderer = std::make_unique<qoRenderer>(nullptr, std::make_unique<gfx::RecordingDevice>(), host);
        renderer->UpdateClientSize();
        renderer->CreateSpriteManager();
        qoSpriteManager* manager = renderer->SpriteManager();
        manager->CreateSpriteBuffer("particles", 1024, 1024);
        qoSpriteBuilder builder(manager, "bench");
        builder.SetPath("bench/");
        builder.Add(4, 4, "dot");
        builder.Build();
        scene = new qo_render_scene(renderer.get(), manager, 4, 1);
        renderer->AddScene(scene);
        scene->Release();
        fluid = ScriptRef<qo_fluid>::Adopt(new qo_fluid());
        for (int row = 0; row < qo_fluid::kHeight; ++row)
            for (int column = 0; column < qo_fluid::kWidth; ++column)
                fluid->SetVelocity(column, row, 0.002f * float(column % 7), 0.001f * float(row % 5));
        engine = ScriptRef<qo_particle_engine>::Adopt(
            new qo_particle_engine(scene, nullptr, fluid.get(), manager, "particles"));
        engine->add_sprite_set("bench");
        engine->enable_wind(true);
        dot = manager->FindSpriteSet("bench")->FindSprite("dot")->globalIndex;
    }
    ~Stage()
    {
        engine.reset();
        fluid.reset();
        renderer.reset();
        fs::current_path(previous);
        fs::remove_all(folder);
    }

    fs::path folder;
    fs::path previous;
    std::unique_ptr<qoRenderer> renderer;
    qo_render_scene* scene = nullptr;
    ScriptRef<qo_fluid> fluid;
    ScriptRef<qo_particle_engine> engine;
    uint32_t dot = 0;
};

// items_per_second / 1000 is the particles per millisecond.
void SetRate(benchmark::State& state)
{
    state.SetItemsProcessed(state.iterations() * int64_t{kParticles});
}

void BM_ParticlesUpdateAndDrawWithWind(benchmark::State& state)
{
    Stage stage;
    const std::vector<Particle> particles = Particles(stage.dot, 2);
    for (const Particle& p : particles)
        stage.engine->AddParticle(p);
    // Every particle must really become a quad, or the figure would measure dropped draws.
    stage.engine->draw(0.5f);
    uint32_t queued = 0;
    for (uint32_t bucket = 0; bucket < stage.scene->BucketCount(); ++bucket)
        for (PrimitiveChunk* chunk = stage.scene->BucketHead(bucket); chunk != nullptr; chunk = chunk->next)
            queued += chunk->count;
    stage.renderer->ResetQueues();
    if (queued != kParticles)
        state.SkipWithError(("queued " + std::to_string(queued) + " of the particles").c_str());
    for (auto _ : state)
    {
        // The wind carries the particles off the view within a few steps: start each step from the
        // same picture.
        state.PauseTiming();
        stage.engine->purge();
        for (const Particle& p : particles)
            stage.engine->AddParticle(p);
        state.ResumeTiming();
        stage.engine->update(1.0f, vec2{0.0f, 0.0f}, kRadius);
        stage.engine->draw(0.5f);
        stage.renderer->ResetQueues();
        if (stage.engine->ParticleCount() != kParticles)
        {
            state.SkipWithError("particles died during the run");
            break;
        }
    }
    SetRate(state);
}
BENCHMARK(BM_ParticlesUpdateAndDrawWithWind)->Unit(benchmark::kMillisecond);

// The update alone (emitters, motion, wind), to tell it from the drawing.
void BM_ParticlesUpdateWithWind(benchmark::State& state)
{
    Stage stage;
    const std::vector<Particle> particles = Particles(stage.dot, 2);
    for (auto _ : state)
    {
        state.PauseTiming();
        stage.engine->purge();
        for (const Particle& p : particles)
            stage.engine->AddParticle(p);
        state.ResumeTiming();
        stage.engine->update(1.0f, vec2{0.0f, 0.0f}, kRadius);
    }
    SetRate(state);
}
BENCHMARK(BM_ParticlesUpdateWithWind)->Unit(benchmark::kMillisecond);

// Baseline: the same particles only moved by their velocity.
void BM_BaselineBareMotion(benchmark::State& state)
{
    std::vector<Particle> particles = Particles(1, 2);
    for (auto _ : state)
    {
        for (Particle& p : particles)
        {
            p.previous_x = p.x;
            p.previous_y = p.y;
            p.x += p.vx * 0.033333335f;
            p.y += p.vy * 0.033333335f;
        }
        benchmark::DoNotOptimize(particles.data());
        benchmark::ClobberMemory();
    }
    SetRate(state);
}
BENCHMARK(BM_BaselineBareMotion)->Unit(benchmark::kMillisecond);
} // namespace
