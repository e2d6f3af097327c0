#pragma once

#include <angelscript.h>

// Registers qo_sound, qo_audio_scene and the global sound functions. The global functions reach the audio
// system through g_audio; it comes after the render scene's registration and before the particles'.
void RegisterAudioSceneApi(AngelScript::asIScriptEngine* engine);
