#pragma once

#include <angelscript.h>

class qoFontLibrary;

// Registers qo_text_field and then qo_font_builder. Needs qo_render_scene registered first. Works on
// g_font_library (else the renderer's) and the sprite manager of the sprite registration.
void RegisterTextApi(AngelScript::asIScriptEngine* engine);

// The font library scripts work on.
qoFontLibrary* ScriptFontLibrary();
