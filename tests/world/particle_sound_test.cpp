#include "audio/audio_scene.h"
#include "audio/audio_system.h"
#include "world/particles/particle_engine.h"

#include "tests/audio/ogg_encoder.h"
#include "tests/world/particle_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

namespace
{
// A real audio system on the null output, with the twelve spark variants loaded.
class ParticleSoundTest : public ParticleFixture
{
protected:
    void SetUp() override
    {
        ParticleFixture::SetUp();
        const std::string beep = EncodeOgg(Tone(4410, 1, 440.0f, 44100, {0.5f}), 1, 44100);
        for (int i = 0; i < 12; ++i)
            dir.Write("content/audio/sfx/sfx_sparks_" + std::to_string(i) + ".ogg", beep);
        audio = std::make_unique<qoAudio>();
        ASSERT_TRUE(audio->Initialise());
        for (int i = 0; i < 12; ++i)
            audio->LoadSound("sfx/", "sfx_sparks_" + std::to_string(i));
        sounds = ScriptRef<qo_audio_scene>::Adopt(new qo_audio_scene(audio.get()));
    }
    void TearDown() override
    {
        sounds.reset();
        audio.reset();
        ParticleFixture::TearDown();
    }

    std::unique_ptr<qoAudio> audio;
    ScriptRef<qo_audio_scene> sounds;
};

TEST_F(ParticleSoundTest, LoadedSparksEmittersPlayVariantsWithACooldownAndOthersStaySilent)
{
    // Made and saved by one engine, loaded by another: the sound comes from the name alone.
    std::filesystem::create_directories(dir / "content/data");
    {
        auto maker = MakeEngine();
        auto type = PlainType(*maker, "spark");
        for (const char* name : {"sparks_wall", "grime_wall"})
            PlainEmitter(*maker, name, *type, 1000.0f, false);
        maker->save_particles();
        maker->save_emitters();
    }
    auto engine = MakeEngine(sounds.get());
    engine->load_particles();
    engine->load_emitters();
    // The file lacks the other two sparks emitters; making them must not take the loaded ones' ids.
    EXPECT_EQ(engine->get_global_count(), 4u);
    auto silent = ScriptRef<qo_global_emitter>::Adopt(engine->get_global_emitter_name("grime_wall"));
    EXPECT_EQ(ScriptRef<qo_global_emitter>::Adopt(engine->get_global_emitter_id(silent->id)).get(),
              silent.get());
    auto sparks = ScriptRef<qo_global_emitter>::Adopt(engine->get_global_emitter_name("sparks_wall"));

    qo_particle_emitter* quiet = engine->add_emitter(0, 0, 100, 100, 1, 0, int32_t(silent->id));
    engine->update(1.0f, vec2{0, 0}, 1000.0f);
    EXPECT_GT(engine->ParticleCount(), 10u);
    EXPECT_EQ(sounds->SoundCount(), 0u);
    quiet->set_dead(true);

    engine->add_emitter(0, 0, 100, 100, 1, 0, int32_t(sparks->id));
    uint32_t previous = engine->LastSoundVariant();
    std::set<uint32_t> heard;
    for (int i = 1; i <= 24; ++i)
    {
        // A step of 30 dt lets the cooldown run out, so each update plays exactly one of its many spawns.
        engine->update(30.0f, vec2{0, 0}, 1000.0f);
        EXPECT_EQ(sounds->SoundCount(), size_t(i));
        const uint32_t variant = engine->LastSoundVariant();
        EXPECT_LT(variant, 12u);
        EXPECT_NE(variant, previous);
        EXPECT_LT((variant + 12 - previous - 1) % 12, 5u);
        heard.insert(variant);
        previous = variant;
        engine->purge();
    }
    EXPECT_GT(heard.size(), 6u);

    // Within the cooldown nothing plays, though the variant count moves on.
    engine->PlayParticleSound("sfx_sparks", 0, 0);
    const size_t played = sounds->SoundCount();
    engine->PlayParticleSound("sfx_sparks", 0, 0);
    EXPECT_EQ(sounds->SoundCount(), played);
    EXPECT_GE(engine->SoundCooldown(), 0.04f);
}
} // namespace
