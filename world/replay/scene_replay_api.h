#pragma once

#include <angelscript.h>

// The scene's replay methods (recording, playback, frames, header values). A scene without a level has
// no replay: its methods then do nothing and answer zeros. Needs qo_scene, replay_state and replay_frame.
void RegisterSceneReplayApi(AngelScript::asIScriptEngine* engine);
