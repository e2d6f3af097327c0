#pragma once

#include <cstdint>
#include <string>

// The engine's large objects, for the subsystems that need to reach them. The script host's constructor
// sets them; the types live in libraries above this one, so only their names are known here.
class RavelwickImpl;
class qoRenderer;
class qoSpriteManager;
class qoFontLibrary;
class qoAudio;
class qoHttpManager;
class ScriptHost;

extern RavelwickImpl* g_app;
extern qoRenderer* g_renderer;
extern qoSpriteManager* g_sprite_manager;
extern qoFontLibrary* g_font_library;
extern qoAudio* g_audio;
extern qoHttpManager* g_http_manager;
extern ScriptHost* g_script_host;

// Set by the login poll (logic thread), read by the scripts on the same thread.
extern uint32_t g_user_uid;
extern bool g_logged_in;

// The service's backend base URL, empty until the scripts call set_backend_index.
extern std::string g_backend_url;
