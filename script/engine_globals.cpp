/*
 * Defines the engine-wide pointers, login state and backend URL declared alongside, each starting
 * null, zero, false or empty until set.
 */
#include "script/engine_globals.h"

RavelwickImpl* g_app = nullptr;
qoRenderer* g_renderer = nullptr;
qoSpriteManager* g_sprite_manager = nullptr;
qoFontLibrary* g_font_library = nullptr;
qoAudio* g_audio = nullptr;
qoHttpManager* g_http_manager = nullptr;
ScriptHost* g_script_host = nullptr;

uint32_t g_user_uid = 0;
bool g_logged_in = false;

std::string g_backend_url;
