#include "audio/audio_scene_api.h"
#include "graphics/render_scene_api.h"
#include "world/particles/particle_api.h"
#include "world/scene/scene.h"
#include "world/scene/scene_api.h"
#include "world/scene/scene_registry.h"

#include "tests/support/script_test_engine.h"

#include <gtest/gtest.h>

namespace
{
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
    void TearDown() override
    {
        // Whatever the scripts left behind goes with the engine; nothing may point at it afterwards.
        script_.engine()->GarbageCollect(AngelScript::asGC_FULL_CYCLE);
        EXPECT_EQ(CurrentScene(), nullptr);
    }

    ScriptTestEngine script_{RegisterWorld};
};

TEST_F(SceneApi, RegistersEveryDeclarationCleanly)
{
    EXPECT_EQ(script_.registrationMessages(), "");
}

TEST_F(SceneApi, TilesAndStatsComeBackByValue)
{
    EXPECT_EQ(script_.Text(R"(
        string test()
        {
            qo_scene@ s = qo_scene(21, 25, "level");
            s.update();
            s.set_tile(2, 3, 19, true, 17, 2, 9, 4);
            tile_info t = s.get_tile(2, 3, 19);
            tile_info empty = s.get_tile(2, 4, 19);
            string r = (t.is_solid() ? "solid " : "empty ") + t.angle + " " + t.get_offset() + " " + t.sprite_set + " "
                     + t.sprite_tile + " " + t.sprite_palette + " " + t.sprite_data + " " + (t.edge_priority ? "p" : "-")
                     + " " + (empty.is_solid() ? "solid" : "empty") + " " + empty.get_angle();
            t.sprite_tile = 3;
            t.set_sprite_palette(1);
            s.set_tile(5, 3, 19, t);
            tile_info u = s.get_tile(5, 3, 19);
            r += " / " + u.sprite_tile + " " + u.sprite_palette + " " + u.get_sprite_set();
            level_stats stats = s.get_level_stats(0);
            r += " / " + stats.filth_count + " " + stats.enemy_count_total + " " + stats.tile_edge_count;
            return r;
        }
    )"),
              "solid 45 0 2 9 4 2370 - empty 0 / 3 1 2 / 0 0 0");
}

TEST_F(SceneApi, CameraLayersStarsAndSubScenesFromScripts)
{
    EXPECT_EQ(script_.Text(R"(
        string test()
        {
            qo_scene@ s = qo_scene(21, 25, "");
            camera c = s.camera;
            string r = c.x + " " + c.y + " " + c.zoom + " " + c.rotation;
            c.x = 10; c.zoom = 2;
            s.set_camera(c);
            r += " / " + s.get_camera().x + " " + s.camera.zoom;
            s.set_layer_scale(3, 0.5f);
            s.layer_scale[4] = 2;
            r += " / " + s.get_layer_scale(3) + " " + s.layer_scale[4] + " " + s.layer_scale[99];
            s.star_scale_top = 0.75f;
            r += " / " + s.get_star_scale_top();
            r += " / " + s.filth_change_count + " " + s.get_filth_change_index(-1) + " " + s.get_filth_change_position(0).x;
            qo_render_scene@ rs = s.render_scene;
            r += " / " + (rs is null ? "no render scene" : "render scene");
            r += " " + (s.get_audio_scene() is null ? "no audio" : "audio");
            r += " " + (s.fluid_wind is null ? "no wind" : "wind");
            qo_scene@ full = qo_scene(21, 25, "level");
            r += " " + (full.get_fluid_wind() is null ? "no wind" : "wind");
            r += " / " + s.get_segment_level_uid(0, 0);
            return r;
        }
    )"),
              "0 0 1 0 / 10 2 / 0.5 2 0 / 0.75 / 0 0 0 / render scene no audio no wind wind / 0");
}

TEST_F(SceneApi, SegmentLevelUidsFromScripts)
{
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
    EXPECT_EQ(script_.Text(R"(
        string sides(tile_filth f) { return f.top + "" + f.bottom + f.left + f.right; }
        string test()
        {
            qo_scene@ s = qo_scene(21, 25, "level");
            s.update();
            s.set_tile(2, 2, 19, true, 0, 1, 1, 0);
            string r = s.set_tile_filth(2, 2, false, false, 1, 2, 3, 4) + " " + sides(s.get_tile_filth(2, 2));
            r += " " + s.set_tile_filth(2, 2, 5, true, true, true, false, false, true) + " " + sides(s.get_tile_filth(2, 2));
            r += " " + s.get_filth_change_count() + " " + s.get_filth_change_index(0) + " " + s.filth_change_position[0].x;
            // A floor below a throw straight down, all sides and the top alone.
            s.set_tile(2, 8, 19, true, 0, 1, 1, 0);
            r += " " + s.project_tile_filth(120, 200, 48, 48, 2, 180, 300, 30, false, false) + " " + s.get_tile_filth(2, 8).top;
            r += " " + s.project_tile_filth(120, 200, 48, 48, 3, 180, 300, 30, true, true, false, true, true, true);
            r += " " + s.get_filth_change_count();
            return r + " " + sides(s.get_tile_filth(-1000, 5)) + " " + sides(qo_scene(21, 25, "").get_tile_filth(2, 2));
        }
    )"),
              "4 1234 2 5235 4 1 96 1 2 0 0 0000 0000");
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
    EXPECT_NE(CurrentScene(), nullptr);
    EXPECT_NE(RecordedScene("kept"), nullptr);
    script_.engine()->GarbageCollect(AngelScript::asGC_FULL_CYCLE);
    // The holder's cycle has gone, and with it the scene it held.
    EXPECT_EQ(RecordedScene("held"), nullptr);
    EXPECT_NE(RecordedScene("kept"), nullptr);

    ASSERT_EQ(script_.Run("void drop()"), "");
    script_.engine()->GarbageCollect(AngelScript::asGC_FULL_CYCLE);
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
    testing::internal::GetCapturedStderr();
}
} // namespace

TEST_F(SceneApi, ScriptsRecordAReplayAndPlayItBack)
{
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
