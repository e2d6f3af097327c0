#pragma once

#include <angelscript.h>

// Registers http_score, qo_http_request with its factory (bound to g_http_manager, URL = the backend base
// URL + name + ".php") and the account functions. It comes after the particles' and wind's registration
// and before the entities'.
void RegisterHttpApi(AngelScript::asIScriptEngine* engine);
