#include "online/level_sharing_api.h"

#include "core/registration_check.h"
#include "online/browser.h"

using namespace AngelScript;

void RegisterLevelSharingApi(asIScriptEngine* engine)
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
}
