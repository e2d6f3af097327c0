/*
 * Registers the sound and audio-scene types with AngelScript as reference types with their
 * methods, plus global functions that load and play sounds through the engine-wide g_audio; each
 * global wrapper does nothing, or returns null, while g_audio is unset.
 */
#include "audio/audio_scene_api.h"

#include "audio/audio_scene.h"
#include "audio/audio_system.h"
#include "audio/sound.h"
#include "core/script_binding.h"
#include "script/engine_api.h"
#include "script/engine_globals.h"

#include <string>

using namespace AngelScript;

namespace
{

void LoadSound(const std::string& folder, const std::string& name)
{
    if (g_audio)
        g_audio->LoadSound(folder, name);
}

void LoadStream(const std::string& folder, const std::string& name, uint32_t loopPoint)
{
    if (g_audio)
        g_audio->LoadStream(folder, name, loopPoint);
}

// Plays non-positionally at pitch 1 with the listener at the origin, and no scene keeps it in its
// list, unlike the scene's play_sound.
qo_sound* PlaySoundGlobal(const std::string& name, bool loop, float volume)
{
    if (!g_audio)
        return nullptr;
    return g_audio->PlaySound(name, 1.0f, 0.0f, 0.0f, 0.0f, loop, volume, false, 0.0f, 0.0f);
}

qo_sound* PlayStreamGlobal(const std::string& name, uint32_t music, bool loop, float volume)
{
    if (!g_audio)
        return nullptr;
    // The argument order differs from PlaySound: position comes before loop and volume, and pitch
    // and the listener come after.
    return g_audio->PlayStream(name, music, 0.0f, 0.0f, loop, volume, 1.0f, 0.0f, 0.0f, 0.0f);
}

void SetVolumeSfx(float volume)
{
    if (g_audio)
        g_audio->set_volume_sfx(volume);
}

void SetVolumeMusic(float volume)
{
    if (g_audio)
        g_audio->set_volume_music(volume);
}

} // namespace

void RegisterAudioSceneApi(asIScriptEngine* engine)
{
    // Both types are declared before any method, so that the scene's signatures can name
    // qo_sound@.
    CheckRegistration(engine->RegisterObjectType("qo_sound", 0, asOBJ_REF), "qo_sound");
    CheckRegistration(engine->RegisterObjectType("qo_audio_scene", 0, asOBJ_REF), "qo_audio_scene");

    RegisterRefCounting<qo_sound>(engine, "qo_sound");
    // Methods named get_ or set_ with the property keyword appear to scripts as properties, e.g.
    // sound.volume = 0.5 calls set_volume.
    const ScriptMethod soundMethods[] = {
        {"void stop()", asMETHOD(qo_sound, stop)},
        {"float get_time() property", asMETHOD(qo_sound, get_time)},
        {"void set_position(float x, float y)", asMETHOD(qo_sound, set_position)},
        {"void set_volume(float v) property", asMETHOD(qo_sound, set_volume)},
        {"float get_volume() property", asMETHOD(qo_sound, get_volume)},
        {"string get_sound_name() property", asMETHOD(qo_sound, get_sound_name)},
    };
    RegisterMethods(engine, "qo_sound", soundMethods);

    RegisterRefCounting<qo_audio_scene>(engine, "qo_audio_scene");
    // The scene signatures give types only, in the C++ parameter order, e.g. play_stream takes
    // name, music, x, y, loop, volume.
    const ScriptMethod sceneMethods[] = {
        {"qo_sound@ play_sound(const string &in, float, float, bool, float, bool)",
         asMETHOD(qo_audio_scene, play_sound)},
        {"qo_sound@ play_stream(const string &in, uint, float, float, bool, float)",
         asMETHOD(qo_audio_scene, play_stream)},
        {"void update_sounds(float, const vec3 &in, const vec3 &in)",
         asMETHOD(qo_audio_scene, update_sounds)},
    };
    RegisterMethods(engine, "qo_audio_scene", sceneMethods);

    // The two volume setters become write-only global properties, so a script writes volume_sfx =
    // 0.5 to reach SetVolumeSfx.
    const ScriptFunction functions[] = {
        {"void load_sound(const string &in, const string &in)", asFUNCTION(LoadSound)},
        {"void load_stream(const string &in, const string &in, uint)", asFUNCTION(LoadStream)},
        {"qo_sound@ play_sound_global(const string &in, bool, float)", asFUNCTION(PlaySoundGlobal)},
        {"qo_sound@ play_stream_global(const string &in, uint, bool, float)", asFUNCTION(PlayStreamGlobal)},
        {"void set_volume_sfx(float) property", asFUNCTION(SetVolumeSfx)},
        {"void set_volume_music(float) property", asFUNCTION(SetVolumeMusic)},
    };
    RegisterGlobalFunctions(engine, functions);
}
