#include "online/level_sharing_api.h"

#include "core/registration_check.h"
#include "online/browser.h"
#include "online/level_requests.h"

using namespace AngelScript;

void RegisterLevelSharingApi(asIScriptEngine* engine, LevelRequests& requests)
{
    const struct
    {
        const char* declaration;
        asSFuncPtr function;
    } globals[] = {
        {"void open_browser_vorne()", asFUNCTION(OpenBrowserVorne)},
        {"void open_browser_map_page(const string &in)", asFUNCTION(OpenBrowserMapPage)},
    };
    for (const auto& global : globals)
        CheckRegistration(engine->RegisterGlobalFunction(global.declaration, global.function, asCALL_CDECL),
                          global.declaration);

    // The rest are the request list's own methods, called as globals.
    const struct
    {
        const char* declaration;
        asSFuncPtr method;
    } methods[] = {
        {"uint check_level_requests()", asMETHOD(LevelRequests, check_level_requests)},
        {"uint get_level_request_status() property", asMETHOD(LevelRequests, get_level_request_status)},
        {"int get_level_request_type() property", asMETHOD(LevelRequests, get_level_request_type)},
        {"bool get_level_request_is_replay() property", asMETHOD(LevelRequests, get_level_request_is_replay)},
        {"string get_level_request_name() property", asMETHOD(LevelRequests, get_level_request_name)},
        {"int upload_level(const string &in, const string &in, uint, bool)",
         asMETHOD(LevelRequests, upload_level)},
    };
    for (const auto& method : methods)
        CheckRegistration(engine->RegisterGlobalFunction(method.declaration, method.method,
                                                         asCALL_THISCALL_ASGLOBAL, &requests),
                          method.declaration);
}
