/*
 * Checks the particle script API end to end: each test sends an AngelScript body through a `string
 * test()` wrapper and compares the string it returns. The fixture's engine registers the render,
 * audio and particle APIs. The shared kSetup preamble builds an engine, a type and a global
 * emitter for the bodies to work on. The tests cover building and spawning through script, index
 * checks that surface as script exceptions, and handles that stay usable after the engine that
 * made them is gone.
 */
#include "audio/audio_scene_api.h"
#include "graphics/render_scene_api.h"
#include "world/particles/particle_api.h"

#include "tests/support/script_test_engine.h"
#include "tests/world/particle_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
class ParticleApiTest : public ParticleFixture
{
protected:
    // Wraps the body as a script function and returns its result, with the log captured so engine
    // messages stay out of the test output. A thrown script exception comes back as text beginning
    // "exception: ", which is what the bounds test compares.
    std::string Run(const std::string& body)
    {
        std::string result;
        CapturedLog([&] { result = script.Text("string test() {" + body + "}"); });
        return result;
    }

    // The particle API is registered last because its constructor takes a qo_render_scene, and
    // AngelScript needs a type registered before any declaration names it.
    ScriptTestEngine script{[](AngelScript::asIScriptEngine* engine)
                            {
                                RegisterRenderSceneApi(engine);
                                RegisterAudioSceneApi(engine);
                                RegisterParticleApi(engine);
                            }};
};

// After this preamble the engine holds two types: the default type 0 it starts with and t, as the
// get_particle_type_at(1) check confirms.
const char* kSetup = R"(
    qo_particle_engine@ e = qo_particle_engine(qo_render_scene(32, 4), null, null, "particles");
    e.add_sprite_set("pe");
    qo_particle_type@ t = e.add_particle_type();
    qo_global_emitter@ g = e.add_global_emitter("pop");
)";

TEST_F(ParticleApiTest, ScriptsBuildTypesEmittersAndSpawn)
{
    // Tracing the expected text: three add_sprite calls and one removal leave a count of 1, so
    // "missing" was never added. The start is the position minus half the size: 1 − 5 = −4 and 2 −
    // 10 = −8. The burst fired at the update, so s.dead is true. globals reads 1 before
    // get_global_emitter_id(77) creates "no name" and raises the count to 2.
    EXPECT_EQ(Run(std::string(kSetup) + R"(
        t.add_sprite("spark");
        t.add_sprite("dust");
        t.add_sprite("missing");
        t.loop_animation = true;
        t.life = 1000.0f;
        t.flip_x = false;
        string names = t.get_sprite_name_at(0) + "," + t.sprite_name_at[1];
        t.remove_sprite_at(1);
        g.add_particle_type(t);
        g.set_density(0, 4.0f);
        g.density_add[0] = 0.0f;
        g.burst = true;
        qo_particle_emitter@ s = e.add_emitter(0, 0, 10, 20, 1, 0, g.id);
        s.rotation = 45.0f;
        s.set_position(1, 2);
        e.update(1.0f, vec2(0, 0), 500.0f);
        e.draw(0.5f);
        qo_global_emitter@ same = s.get_global_emitter();
        uint globals = e.global_count;
        string unknown = e.get_global_emitter_id(77).name;
        return names + " " + t.sprite_count + " " + g.get_emitter_count() + " " + g.density[0] + " "
             + s.start_x + " " + s.start_y + " " + s.rotation + " " + (same is g) + " " + s.dead + " "
             + e.emitter_count + " " + e.get_type_count() + " " + globals + " " + e.global_count + " "
             + e.get_global_emitter_name("pop").id + " " + (e.get_particle_type(999) is null) + " "
             + unknown + " " + (e.get_particle_type_at(1) is t) + " " + e.get_global_at(0).name + " "
             + t.flip_x + " " + t.flip_y + " " + t.frame_speed;
    )"),
              "spark,dust 1 1 4 -4 -8 45 true true 1 2 1 2 1 true no name true pop false true 15");
}

TEST_F(ParticleApiTest, IndicesPastTheEndRaiseIndexOutOfBounds)
{
    const char* cases[] = {
        "e.get_emitter_at(0);",       "e.get_particle_type_at(2);", "e.get_global_at(1);",
        "t.remove_sprite_at(0);",     "t.get_sprite_name_at(0);",   "g.remove_at(0);",
        "g.get_particle_type_at(0);", "g.get_density(0);",          "g.set_speed_add(1, 2.0f);",
    };
    // Each index equals the current size: two types, one global, no sprites in t and no entries in
    // g. The trailing return runs only if no exception is thrown.
    for (const char* call : cases)
        EXPECT_EQ(Run(std::string(kSetup) + call + " return 'not reached';"),
                  "exception: Index out of bounds")
            << call;
    // The same call within range works, so the failures above come from the index alone.
    EXPECT_EQ(
        Run(std::string(kSetup) + "e.add_emitter(0, 0, 1, 1, 0, 0, 1); return '' + e.get_emitter_at(0).x;"),
        "0");
}

// Re-adding id 3 and "x" replaces the map's entries, so the returned text comes from the earlier
// objects, reached through kept and global after the block's engine has gone.
TEST_F(ParticleApiTest, HandlesOutliveTheEngineAndItsMaps)
{
    // A type and an emitter kept after the engine and its maps let go still answer; the engine keeps its
    // own reference to the render scene a script made on the spot.
    EXPECT_EQ(Run(R"(
        qo_particle_type@ kept;
        qo_global_emitter@ global;
        {
            qo_particle_engine@ e = qo_particle_engine(qo_render_scene(32, 4), null, null, "particles");
            e.add_sprite_set("pe");
            @kept = e.add_particle_type_id(3);
            kept.add_sprite("dust");
            @global = e.add_global_emitter("x");
            global.add_particle_type(kept);
            e.add_particle_type_id(3);
            e.add_global_emitter_id("x", global.id);
            e.add_emitter(0, 0, 5, 5, 0, 0, global.id);
            e.update(1.0f, vec2(0, 0), 100.0f);
            e.draw(1.0f);
        }
        return kept.get_sprite_name_at(0) + " " + (global.get_particle_type_at(0) is kept) + " " + global.name;
    )"),
              "dust true x");
}
} // namespace
