#pragma once

#include <angelscript.h>

// Registers qo_render_scene with its factory, behaviours and draw methods, and the global functions
// that go with it: add_scene_to_renderer, the view size, the background colour, screenshots and the
// sprite-buffer and load-screenshot functions. Works on the renderer in g_renderer (script/engine_globals.h).
void RegisterRenderSceneApi(AngelScript::asIScriptEngine* engine);
