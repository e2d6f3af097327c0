/*
 * Forwards the script level-sharing functions to the LevelSharing object that the application
 * stored in the script engine's user data. Each wrapper takes the engine of the script context
 * that is running, reads the object from that slot and calls it. With no running context or
 * nothing installed, each returns a neutral value instead: -1 from an upload, 0 for counts, status
 * and type, an empty name and false. SetLevelSharing fills the slot, and LevelSharingGlobals gives
 * the script declarations bound to these wrappers.
 */
#include "script/level_sharing_link.h"

using namespace AngelScript;

namespace
{
// Engine user data slot that points at the installed level sharing.
constexpr asPWORD kLevelSharingUserData = 0x52415653;

LevelSharing* Installed()
{
    // This is null when the call does not come from a script, for example a direct call from C++,
    // and every wrapper then falls back to its default.
    asIScriptContext* context = asGetActiveContext();
    return context ? static_cast<LevelSharing*>(context->GetEngine()->GetUserData(kLevelSharingUserData))
                   : nullptr;
}

int UploadLevel(const std::string& file, const std::string& displayName, unsigned type, bool openPage)
{
    LevelSharing* sharing = Installed();
    // -1 tells the script that no upload could start because nothing is installed.
    return sharing ? sharing->UploadLevel(file, displayName, type, openPage) : -1;
}
void OpenBrowserVorne()
{
    if (LevelSharing* sharing = Installed())
        sharing->OpenServicePage();
}
void OpenBrowserMapPage(const std::string& levelFileName)
{
    if (LevelSharing* sharing = Installed())
        sharing->OpenLevelPage(levelFileName);
}
unsigned CheckLevelRequests()
{
    LevelSharing* sharing = Installed();
    // Reporting 0 downloads left lets a script's polling loop end when no sharing is installed.
    return sharing ? sharing->CheckLevelRequests() : 0;
}
unsigned GetLevelRequestStatus()
{
    LevelSharing* sharing = Installed();
    return sharing ? sharing->RequestStatus() : 0;
}
std::string GetLevelRequestName()
{
    LevelSharing* sharing = Installed();
    return sharing ? sharing->RequestName() : std::string();
}
bool GetLevelRequestIsReplay()
{
    LevelSharing* sharing = Installed();
    return sharing ? sharing->RequestIsReplay() : false;
}
int GetLevelRequestType()
{
    LevelSharing* sharing = Installed();
    return sharing ? sharing->RequestType() : 0;
}
} // namespace

void SetLevelSharing(asIScriptEngine* engine, LevelSharing* sharing)
{
    // The slot holds a plain pointer, so the caller keeps the object alive while the engine's
    // scripts can run. Passing null empties the slot, and Installed then returns null.
    engine->SetUserData(sharing, kLevelSharingUserData);
}

std::span<const ScriptFunction> LevelSharingGlobals()
{
    // The array is static so the returned span stays valid. Declarations marked "property" become
    // read-only script globals named without the get_ prefix, such as level_request_status.
    static const ScriptFunction functions[] = {
        {"int upload_level(const string &in, const string &in, uint, bool)", asFUNCTION(UploadLevel)},
        {"void open_browser_vorne()", asFUNCTION(OpenBrowserVorne)},
        {"void open_browser_map_page(const string &in)", asFUNCTION(OpenBrowserMapPage)},
        {"uint check_level_requests()", asFUNCTION(CheckLevelRequests)},
        {"uint get_level_request_status() property", asFUNCTION(GetLevelRequestStatus)},
        {"string get_level_request_name() property", asFUNCTION(GetLevelRequestName)},
        {"bool get_level_request_is_replay() property", asFUNCTION(GetLevelRequestIsReplay)},
        {"int get_level_request_type() property", asFUNCTION(GetLevelRequestType)},
    };
    return functions;
}
