/*
 * Drives the script-facing audio API through a script engine. Each test compiles a small script,
 * runs it, and checks both the string it returns and the state left in the real audio system. The
 * fixture writes two encoded tones into a temporary content tree and makes that tree the working
 * directory. It then initialises a qoAudio and publishes it through g_audio, which the registered
 * global functions read. The last test clears g_audio to show those functions then do nothing.
 */
#include "audio/audio_scene.h"
#include "audio/audio_scene_api.h"
#include "audio/audio_system.h"
#include "audio/sound.h"
#include "script/engine_globals.h"

#include "tests/audio/ogg_encoder.h"
#include "tests/support/script_test_engine.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

namespace
{

// A script engine with the audio registration over a real audio system on the null output, with sounds
// under content/audio/ in a temporary working folder.
class AudioSceneApiTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // One second of stereo tone (44100 frames at 44100 Hz) for the sound calls; the song below
        // is two seconds, for the stream calls.
        dir_.Write("content/audio/sfx/beep.ogg",
                   EncodeOgg(Tone(44100, 2, 440.0f, 44100, {0.5f, 0.5f}), 2, 44100));
        dir_.Write("content/audio/music/song.ogg",
                   EncodeOgg(Tone(44100 * 2, 2, 220.0f, 44100, {0.5f, 0.5f}), 2, 44100));
        audio_ = std::make_unique<qoAudio>();
        ASSERT_TRUE(audio_->Initialise());
        // Set only after Initialise succeeded, since a failed ASSERT_TRUE returns from SetUp
        // before this line.
        g_audio = audio_.get();
    }

    void TearDown() override
    {
        // The script engine goes first, while g_audio and the audio system it may still reach
        // exist; the global is cleared before the system it points at is destroyed.
        script_.reset();
        g_audio = nullptr;
        audio_.reset();
    }

    TempDir dir_;
    // Relies on dir_ being declared above it: members are built in order, so the folder exists
    // before it becomes the working directory, and it is removed only after the old directory is
    // restored.
    ScopedWorkingDir cwd_{dir_.path()};
    std::unique_ptr<qoAudio> audio_;
    // Built with the fixture, before SetUp has set g_audio.
    std::unique_ptr<ScriptTestEngine> script_ = std::make_unique<ScriptTestEngine>(RegisterAudioSceneApi);
};

} // namespace

TEST_F(AudioSceneApiTest, GlobalFunctionsLoadAndPlay)
{
    // Traced: s starts at volume 0.5 and doubling gives 1; a missing sound yields a null handle
    // while a missing stream still yields a handle named "missing"; after stop both time readings
    // are 0.
    EXPECT_EQ(script_->Text(R"(
        string test()
        {
            load_sound("sfx/", "beep");
            load_stream("music/", "song", 0);
            qo_sound@ s = play_sound_global("beep", false, 0.5f);
            if (s is null) return "no sound";
            qo_sound@ m = play_stream_global("song", 1, true, 1.0f);
            qo_sound@ none = play_sound_global("missing", false, 1.0f);
            qo_sound@ silent = play_stream_global("missing", 0, false, 1.0f);
            s.volume = s.volume * 2.0f;
            s.set_position(10, 20);
            string r = s.get_sound_name() + " " + s.sound_name + " " + m.sound_name + " " + s.get_volume() + " "
                     + (none is null ? "null" : "sound") + " " + (silent is null ? "null" : silent.sound_name);
            s.stop();
            m.stop();
            return r + " " + s.time + " " + s.get_time();
        }
    )"),
              "beep beep song 1 null missing 0 0");
    EXPECT_TRUE(audio_->IsSoundLoaded("beep"));
    EXPECT_TRUE(audio_->IsStreamLoaded("song"));
    // Every handle the script held is gone and gave its sources back.
    EXPECT_EQ(audio_->FreeSoundSourceCount(), 96u);
}

TEST_F(AudioSceneApiTest, VolumesSetTheSystemVolumes)
{
    EXPECT_EQ(script_->Text(R"(
        string test()
        {
            set_volume_sfx(0.25f);
            set_volume_music(0.75f);
            return "ok";
        }
    )"),
              "ok");
    EXPECT_FLOAT_EQ(audio_->sfx_volume(), 0.25f);
    EXPECT_FLOAT_EQ(audio_->music_volume(), 0.75f);
}

TEST_F(AudioSceneApiTest, SceneHandedToAScriptPlaysAndUpdates)
{
    audio_->LoadSound("sfx/", "beep");
    // Created with new and given back with Release at the end, since the scene is reference
    // counted.
    auto* scene = new qo_audio_scene(audio_.get());
    ASSERT_TRUE(script_->Compile(R"(
        string test(qo_audio_scene@ scene)
        {
            qo_sound@ near = scene.play_sound("beep", 100.0f, 0.0f, true, 1.0f, true);
            qo_sound@ far = scene.play_sound("beep", 2500.0f, 0.0f, true, 1.0f, true);
            qo_sound@ music = scene.play_stream("unknown", 1, 0.0f, 0.0f, false, 1.0f);
            scene.update_sounds(0.5f, vec3(-3000.0f, 0.0f, 0.0f), vec3(1.0f, 2.0f, 3.0f));
            scene.update_sounds(0.5f, vec3(-3000.0f, 0.0f, 0.0f), vec3(1.0f, 2.0f, 3.0f));
            return (near is null ? "null" : "near") + " " + (far is null ? "null" : "far") + " "
                 + (music is null ? "null" : music.sound_name);
        }
    )")) << script_->messages();
    // Run's own result is compared apart from the value the script returned, which ReturnedString
    // gives.
    EXPECT_EQ(script_->Run("string test(qo_audio_scene@)", [scene](AngelScript::asIScriptContext* context)
                           { context->SetArgObject(0, scene); }),
              "");
    // far sits 2500 units out, past the 2000-unit reach, so it is refused at play time; an unknown
    // stream name still gives a handle.
    EXPECT_EQ(script_->ReturnedString(), "near null unknown");
    // The listener moved out of reach: the sound was stopped and both updates emptied the list.
    EXPECT_EQ(scene->SoundCount(), 0u);
    // The first argument of update_sounds becomes the scene's pitch.
    EXPECT_FLOAT_EQ(scene->Pitch(), 0.5f);
    EXPECT_EQ(audio_->FreeSoundSourceCount(), 96u);
    scene->Release();
}

TEST(AudioSceneApiWithoutSystem, GlobalFunctionsDoNothing)
{
    // Cleared before the engine is built, so the registered functions see no audio system from the
    // start.
    g_audio = nullptr;
    ScriptTestEngine script(RegisterAudioSceneApi);
    EXPECT_EQ(script.Text(R"(
        string test()
        {
            load_sound("sfx/", "beep");
            set_volume_sfx(0.5f);
            qo_sound@ s = play_sound_global("beep", false, 1.0f);
            qo_sound@ m = play_stream_global("song", 1, false, 1.0f);
            return (s is null ? "null" : "sound") + " " + (m is null ? "null" : "sound");
        }
    )"),
              "null null");
}
