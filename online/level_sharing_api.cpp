#include "online/level_sharing_api.h"

#include "core/registration_check.h"
#include "core/script_binding.h"
#include "online/browser.h"
#include "online/level_requests.h"

using namespace AngelScript;

void RegisterLevelSharingApi(asIScriptEngine* engine, LevelRequests& requests)
{
    const ScriptFunction globals[] = {
        {"void open_browser_vorne()", asFUNCTION(OpenBrowserVorne)},
        {"void open_browser_map_page(const string &in)", asFUNCTION(OpenBrowserMapPage)},
    };
    RegisterGlobalFunctions(engine, globals);

    // The rest are the request list's own methods, called as globals.
    const ScriptFunction methods[] = {
        {"uint check_level_requests()", asMETHOD(LevelRequests, check_level_requests),
         asCALL_THISCALL_ASGLOBAL, &requests},
        {"uint get_level_request_status() property", asMETHOD(LevelRequests, get_level_request_status),
         asCALL_THISCALL_ASGLOBAL, &requests},
        {"int get_level_request_type() property", asMETHOD(LevelRequests, get_level_request_type),
         asCALL_THISCALL_ASGLOBAL, &requests},
        {"bool get_level_request_is_replay() property", asMETHOD(LevelRequests, get_level_request_is_replay),
         asCALL_THISCALL_ASGLOBAL, &requests},
        {"string get_level_request_name() property", asMETHOD(LevelRequests, get_level_request_name),
         asCALL_THISCALL_ASGLOBAL, &requests},
        {"int upload_level(const string &in, const string &in, uint, bool)",
         asMETHOD(LevelRequests, upload_level), asCALL_THISCALL_ASGLOBAL, &requests},
    };
    RegisterGlobalFunctions(engine, methods);
}
