/*
 * Tests the scene's script interface through a test engine that has the render, audio, particle,
 * entity and scene APIs registered. Each test compiles a script and compares the string that its
 * test function returns. Most scripts build that string from the named-value helpers, and
 * ExpectValues parses it back so a failure reports each differing value by name. The fixture's
 * teardown runs a full garbage collection and requires that no current scene is left. Every scene
 * a script makes must therefore be released through the engine.
 */
#include "audio/audio_scene_api.h"
#include "graphics/render_scene_api.h"
#include "world/particles/particle_api.h"
#include "world/scene/scene.h"
#include "world/scene/scene_api.h"
#include "world/scene/scene_registry.h"

#include "tests/support/script_test_engine.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace
{
// Script helpers that answer one "name=value" line per value, so that a failure names each value that
// differs.
constexpr const char* kNamed = R"(
    string named(const string &in name, const string &in value) { return name + "=" + value + "\n"; }
    string named(const string &in name, int64 value) { return named(name, "" + value); }
    string named(const string &in name, double value) { return named(name, "" + value); }
    string named(const string &in name, bool value) { return named(name, value ? "true" : "false"); }
)";

// Splits the answer into lines and maps each name to its value. Each expected pair is then checked
// and removed from the map, so whatever is left was answered but not expected. An empty answer
// reports every expected name as missing.
void ExpectValues(const std::string& answer, const std::vector<std::pair<std::string, std::string>>& expected)
{
    std::map<std::string, std::string> values;
    std::istringstream lines(answer);
    for (std::string line; std::getline(lines, line);)
    {
        // The split is at the first '=', so a value may contain '=' but a name cannot.
        const size_t equals = line.find('=');
        // A line without '=' stops the check at once, since nothing after it can be trusted to
        // line up.
        ASSERT_NE(equals, std::string::npos) << "not a named value: " << answer;
        // A name answered twice keeps only its last value.
        values[line.substr(0, equals)] = line.substr(equals + 1);
    }
    for (const auto& [name, value] : expected)
    {
        const auto found = values.find(name);
        if (found == values.end())
        {
            ADD_FAILURE() << name << ": missing from the answer";
            continue;
        }
        EXPECT_EQ(found->second, value) << name;
        // Removing each matched name leaves only the unexpected ones for the loop below.
        values.erase(found);
    }
    for (const auto& [name, value] : values)
    {
        ADD_FAILURE() << name << ": answered but not expected (" << value << ")";
    }
}

// The scene API goes last because its declarations name types from the earlier APIs, such as
// qo_render_scene. AngelScript rejects a declaration that names a type not yet registered.
void RegisterWorld(AngelScript::asIScriptEngine* engine)
{
    RegisterRenderSceneApi(engine);
    RegisterAudioSceneApi(engine);
    RegisterParticleApi(engine);
    RegisterEntityApi(engine);
    RegisterSceneApi(engine);
}

class SceneApi : public testing::Test
{
protected:
    // Runs before the engine member is destroyed, so cycles that scripts left behind are collected
    // while their types are still registered.
    void TearDown() override
    {
        // Whatever the scripts left behind goes with the engine; nothing may point at it afterwards.
        script_.engine()->GarbageCollect(AngelScript::asGC_FULL_CYCLE);
        EXPECT_EQ(CurrentScene(), nullptr);
    }

    // Each test gets its own engine, built with the full world registration.
    ScriptTestEngine script_{RegisterWorld};
};

TEST_F(SceneApi, RegistersEveryDeclarationCleanly)
{
    // An empty message string means the engine accepted every declaration from all five
    // registrations.
    EXPECT_EQ(script_.registrationMessages(), "");
}

TEST_F(SceneApi, TilesAndStatsComeBackByValue)
{
    // Tiles read with get_tile are values. An unset tile at (2,4) reads as not solid with angle 0.
    // Copying t into (5,3) after changing its sprite_tile and palette changes only those two
    // fields, so sprite_set stays 2. A fresh level's stats are all zero. Properties and their
    // get_/set_ accessors are mixed to cover both forms.
    ExpectValues(script_.Text(std::string(kNamed) + R"(
        string test()
        {
            qo_scene@ s = qo_scene(21, 25, "level");
            s.update();
            s.set_tile(2, 3, 19, true, 17, 2, 9, 4);
            tile_info t = s.get_tile(2, 3, 19);
            tile_info empty = s.get_tile(2, 4, 19);
            string r = named("solid", t.is_solid()) + named("angle", t.angle) + named("offset", t.get_offset())
                     + named("sprite_set", t.sprite_set) + named("sprite_tile", t.sprite_tile)
                     + named("sprite_palette", t.sprite_palette) + named("sprite_data", t.sprite_data)
                     + named("edge_priority", t.edge_priority) + named("empty solid", empty.is_solid())
                     + named("empty angle", empty.get_angle());
            t.sprite_tile = 3;
            t.set_sprite_palette(1);
            s.set_tile(5, 3, 19, t);
            tile_info u = s.get_tile(5, 3, 19);
            r += named("copy sprite_tile", u.sprite_tile) + named("copy sprite_palette", u.sprite_palette)
               + named("copy sprite_set", u.get_sprite_set());
            level_stats stats = s.get_level_stats(0);
            r += named("filth_count", stats.filth_count) + named("enemy_count_total", stats.enemy_count_total)
               + named("tile_edge_count", stats.tile_edge_count);
            return r;
        }
    )"),
                 {{"solid", "true"},
                  {"angle", "45"},
                  {"offset", "0"},
                  {"sprite_set", "2"},
                  {"sprite_tile", "9"},
                  {"sprite_palette", "4"},
                  {"sprite_data", "2370"},
                  {"edge_priority", "false"},
                  {"empty solid", "false"},
                  {"empty angle", "0"},
                  {"copy sprite_tile", "3"},
                  {"copy sprite_palette", "1"},
                  {"copy sprite_set", "2"},
                  {"filth_count", "0"},
                  {"enemy_count_total", "0"},
                  {"tile_edge_count", "0"}});
}

TEST_F(SceneApi, CameraLayersStarsAndSubScenesFromScripts)
{
    // This scene has an empty level name. Its camera starts at 0,0 with zoom 1 and rotation 0. The
    // camera comes back by value, so editing c changes nothing until set_camera. layer_scale[99]
    // reads 0 instead of failing. The scene has a render scene but no audio scene and no wind. A
    // scene with a level name does have wind.
    ExpectValues(script_.Text(std::string(kNamed) + R"(
        string test()
        {
            qo_scene@ s = qo_scene(21, 25, "");
            camera c = s.camera;
            string r = named("camera x", c.x) + named("camera y", c.y) + named("camera zoom", c.zoom)
                     + named("camera rotation", c.rotation);
            c.x = 10; c.zoom = 2;
            s.set_camera(c);
            r += named("set camera x", s.get_camera().x) + named("set camera zoom", s.camera.zoom);
            s.set_layer_scale(3, 0.5f);
            s.layer_scale[4] = 2;
            r += named("layer 3 scale", s.get_layer_scale(3)) + named("layer 4 scale", s.layer_scale[4])
               + named("layer 99 scale", s.layer_scale[99]);
            s.star_scale_top = 0.75f;
            r += named("star_scale_top", s.get_star_scale_top());
            r += named("filth_change_count", s.filth_change_count)
               + named("filth_change_index -1", s.get_filth_change_index(-1))
               + named("filth_change_position 0", s.get_filth_change_position(0).x);
            qo_render_scene@ rs = s.render_scene;
            r += named("render scene", !(rs is null));
            r += named("audio scene", !(s.get_audio_scene() is null));
            r += named("wind", !(s.fluid_wind is null));
            qo_scene@ full = qo_scene(21, 25, "level");
            r += named("full level wind", !(full.get_fluid_wind() is null));
            r += named("segment level uid", s.get_segment_level_uid(0, 0));
            return r;
        }
    )"),
                 {{"camera x", "0"},
                  {"camera y", "0"},
                  {"camera zoom", "1"},
                  {"camera rotation", "0"},
                  {"set camera x", "10"},
                  {"set camera zoom", "2"},
                  {"layer 3 scale", "0.5"},
                  {"layer 4 scale", "2"},
                  {"layer 99 scale", "0"},
                  {"star_scale_top", "0.75"},
                  {"filth_change_count", "0"},
                  {"filth_change_index -1", "0"},
                  {"filth_change_position 0", "0"},
                  {"render scene", "true"},
                  {"audio scene", "false"},
                  {"wind", "false"},
                  {"full level wind", "true"},
                  {"segment level uid", "0"}});
}

TEST_F(SceneApi, SegmentLevelUidsFromScripts)
{
    // A segment at x 100 keeps its uid just like one at x 1, and a segment never set reads 0.
    EXPECT_EQ(script_.Text(R"(
        string test()
        {
            qo_scene@ s = qo_scene(21, 25, "level");
            s.update();
            s.set_segment_level_uid(1, 2, 42);
            s.set_segment_level_uid(100, 2, 43);
            return s.get_segment_level_uid(1, 2) + " " + s.get_segment_level_uid(100, 2) + " " + s.get_segment_level_uid(0, 0);
        }
    )"),
              "42 43 0");
}

TEST_F(SceneApi, FilthFromScriptsComesBackByValueThroughEveryOverload)
{
    // The four-side overload reports how many sides changed: 4 the first time, reading back as
    // 1234 (top, bottom, left, right). The flagged overload writes 5, which turns 1234 into 5235.
    // Only top and right differ, so it reports 2. After those calls the change list holds 4
    // entries. Once the projections have run, the count reads 0. Filth outside the window, and on
    // a scene with no level, reads as all zeros.
    ExpectValues(script_.Text(std::string(kNamed) + R"(
        string sides(tile_filth f) { return f.top + "" + f.bottom + f.left + f.right; }
        string test()
        {
            qo_scene@ s = qo_scene(21, 25, "level");
            s.update();
            s.set_tile(2, 2, 19, true, 0, 1, 1, 0);
            string r = named("four sides changed", s.set_tile_filth(2, 2, false, false, 1, 2, 3, 4))
                     + named("four sides", sides(s.get_tile_filth(2, 2)));
            r += named("flagged changed", s.set_tile_filth(2, 2, 5, true, true, true, false, false, true))
               + named("flagged sides", sides(s.get_tile_filth(2, 2)));
            r += named("change count", s.get_filth_change_count())
               + named("change index 0", s.get_filth_change_index(0))
               + named("change position 0", s.filth_change_position[0].x);
            // A floor below a throw straight down, all sides and the top alone.
            s.set_tile(2, 8, 19, true, 0, 1, 1, 0);
            r += named("projected", s.project_tile_filth(120, 200, 48, 48, 2, 180, 300, 30, false, false))
               + named("projected top", s.get_tile_filth(2, 8).top);
            r += named("projected flagged",
                       s.project_tile_filth(120, 200, 48, 48, 3, 180, 300, 30, true, true, false, true, true, true));
            r += named("projected change count", s.get_filth_change_count());
            return r + named("outside the window", sides(s.get_tile_filth(-1000, 5)))
                 + named("scene without a level", sides(qo_scene(21, 25, "").get_tile_filth(2, 2)));
        }
    )"),
                 {{"four sides changed", "4"},
                  {"four sides", "1234"},
                  {"flagged changed", "2"},
                  {"flagged sides", "5235"},
                  {"change count", "4"},
                  {"change index 0", "1"},
                  {"change position 0", "96"},
                  {"projected", "1"},
                  {"projected top", "2"},
                  {"projected flagged", "0"},
                  {"projected change count", "0"},
                  {"outside the window", "0000"},
                  {"scene without a level", "0000"}});
}

TEST_F(SceneApi, LevelControlFromScripts)
{
    // No level of these names exists, and nothing here writes a file.
    EXPECT_EQ(script_.Text(R"(
        string sprite(qo_scene@ s)
        {
            s.update();
            return "" + s.get_tile(1, 1, 19).sprite_tile;
        }
        string test()
        {
            qo_scene@ s = qo_scene(21, 25, "no level here");
            s.update();
            s.set_tile(1, 1, 19, true, 0, 1, 5, 0);
            s.save_backup();
            s.set_tile(1, 1, 19, true, 0, 1, 6, 0);
            s.load_backup();
            string r = sprite(s);
            s.save_checkpoint(false, "");
            s.set_tile(1, 1, 19, true, 0, 1, 7, 0);
            s.load_checkpoint();
            r += " " + sprite(s);
            // The backup is the level in memory, which a reload of a missing file keeps.
            s.reload_level();
            r += " " + sprite(s);
            s.set_tile(1, 1, 19, true, 0, 1, 8, 0);
            s.load_level_download("no such level");
            r += " " + sprite(s);
            s.load_level_user("no such level");
            s.load_level_dlc("no such level");
            s.load_level("no such level");
            s.load_save_game("no such save");
            return r + " " + sprite(s);
        }
    )"),
              "5 5 5 0 0");
}

TEST_F(SceneApi, ScenesTheScriptsDropAreCollected)
{
    // make leaves one scene in a global and drops another on return. It also puts a third in a
    // holder whose self handle makes a cycle that only the garbage collector can break.
    ASSERT_TRUE(script_.Compile(R"(
        qo_scene@ kept;
        class holder { qo_scene@ scene; holder@ self; }
        holder@ cycle;
        void make()
        {
            @kept = qo_scene(21, 25, "kept");
            qo_scene@ temporary = qo_scene(21, 25, "");
            holder h;
            @h.scene = qo_scene(21, 25, "held");
            @h.self = h;
        }
        void drop() { @kept = null; }
    )")) << script_.messages();
    ASSERT_EQ(script_.Run("void make()"), "");
    // While a scene is alive, the current scene is set.
    EXPECT_NE(CurrentScene(), nullptr);
    EXPECT_NE(RecordedScene("kept"), nullptr);
    // Collecting breaks the holder's cycle, but the global still holds "kept".
    script_.engine()->GarbageCollect(AngelScript::asGC_FULL_CYCLE);
    // The holder's cycle has gone, and with it the scene it held.
    EXPECT_EQ(RecordedScene("held"), nullptr);
    EXPECT_NE(RecordedScene("kept"), nullptr);

    ASSERT_EQ(script_.Run("void drop()"), "");
    script_.engine()->GarbageCollect(AngelScript::asGC_FULL_CYCLE);
    // GetGCStatistics writes the number of objects the collector still tracks into its first
    // argument. Zero means the holder and all scenes are gone.
    AngelScript::asUINT alive = 0;
    script_.engine()->GetGCStatistics(&alive);
    EXPECT_EQ(alive, 0u);
    EXPECT_EQ(RecordedScene("kept"), nullptr);
    EXPECT_EQ(CurrentScene(), nullptr);
}
TEST_F(SceneApi, DrawingCallsFromScriptsSurviveNoRendererAndIndexesPastTheirTables)
{
    // Without a renderer there is nothing to bind or draw into: every call must still come back.
    testing::internal::CaptureStderr();
    // The indexes are far past their tables (99, 1000, 70000), the counts are the largest uint
    // values and the clock is near the float maximum. The only requirement is that each call
    // returns and the script reaches its end.
    EXPECT_EQ(script_.Text(R"(
        string test()
        {
            qo_scene@ s = qo_scene(21, 25, "level");
            s.update();
            s.set_tile(0, 0, 19, true, 0, 1, 1, 0);
            s.set_tileset_index("tiles", 99);
            s.set_filth_index("tiles", 99);
            s.set_prop_set_index("props", 1000);
            s.set_prop_group_index("lamp", 70000);
            s.set_sprite_buffer("none");
            s.set_sprite_buffer_props("none");
            s.set_star_sprite("props", "star");
            s.set_layer_scale(19, 0);
            s.draw_tiles(0, 4294967295, true);
            s.draw_props(3.0e38f);
            s.draw_props(3.0e38f); // the clock runs past what a float holds
            s.draw_backdrop_props();
            s.draw_stars(4294967295, 4294967295);
            return "drawn";
        }
    )"),
              "drawn");
    // Whatever the calls logged is discarded. Only the returned "drawn" is checked.
    testing::internal::GetCapturedStderr();
}
} // namespace

TEST_F(SceneApi, ScriptsRecordAReplayAndPlayItBack)
{
    // x_intent is 1 for steps 0 to 9 and -1 after, and jump is set on every fourth step. Reading
    // every fifth step gives 1,1 at 0, then 1,0 at 5, then -1,0 at 10 and 15. Frames are kept only
    // on every eighth step, so at step 8 the frame is that step's own: x is 80 and it is valid.
    EXPECT_EQ(script_.Text(R"(
        string test()
        {
            qo_scene@ s = qo_scene(21, 25, "replayed");
            s.replay_start_recording(3, "replayed");
            uint player = s.replay_get_uid(77);
            for (int step = 0; step < 20; step++)
            {
                replay_state state;
                state.x_intent = step < 10 ? 1 : -1;
                state.jump_intent = step % 4 == 0 ? 1 : 0;
                s.replay_set_state(state);
                replay_frame f;
                f.x = step * 10;
                s.replay_add_frame(player, f);
                s.replay_next_frame();
            }
            s.replay_finish_recording();
            s.replay_start_playback();
            string r = s.replay_get_level_name() + " " + s.replay_get_character() + " /";
            for (int step = 0; step < 20; step++)
            {
                replay_state state = s.replay_get_state();
                if (step % 5 == 0)
                    r += " " + state.x_intent + "," + state.jump_intent;
                if (step == 8)
                {
                    replay_frame f = s.replay_get_frame(player);
                    r += " [" + f.x + " " + f.is_valid + "]";
                }
                s.replay_next_frame();
            }
            return r;
        }
    )"),
              "replayed 3 / 1,1 1,0 [80 1] -1,0 -1,0");
}

TEST_F(SceneApi, ASceneWithoutALevelAnswersReplayCallsWithZeros)
{
    // A scene with no level answers every replay call with zero or an empty string, even right
    // after replay_start_recording. Its uid is therefore 0, unlike a recording's first uid of 1.
    EXPECT_EQ(script_.Text(R"(
        string test()
        {
            qo_scene@ s = qo_scene(21, 25, "");
            s.replay_start_recording(3, "x");
            s.replay_next_frame();
            replay_frame f = s.replay_get_frame(1);
            return s.replay_get_uid(5) + " " + s.replay_get_character() + " '" + s.replay_get_level_name() + "' "
                   + f.x + " " + f.is_valid + " " + s.replay_get_state().x_intent;
        }
    )"),
              "0 0 '' 0 0 0");
}
