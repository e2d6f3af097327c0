#include "world/level_control/level_control_api.h"

#include "core/registration_check.h"
#include "world/level_control/level_control.h"
#include "world/level_files/level_summary.h"

using namespace AngelScript;

void RegisterLevelControlApi(asIScriptEngine* engine)
{
    struct Method
    {
        const char* declaration;
        asSFuncPtr function;
    };
    const Method methods[] = {
        {"void save_level()", asFUNCTION(SaveLevel)},
        {"void load_level(const string &in)", asFUNCTION(LoadLevel)},
        {"void load_level_download(const string &in)", asFUNCTION(LoadLevelDownload)},
        {"void load_level_user(const string &in)", asFUNCTION(LoadLevelUser)},
        {"void load_level_dlc(const string &in)", asFUNCTION(LoadLevelDlc)},
        {"void reload_level()", asFUNCTION(ReloadLevel)},
        {"void save_backup()", asFUNCTION(SaveBackup)},
        {"void load_backup()", asFUNCTION(LoadBackup)},
        {"void save_checkpoint(bool, const string &in)", asFUNCTION(SaveCheckpoint)},
        {"void load_checkpoint()", asFUNCTION(LoadCheckpoint)},
        {"void load_save_game(const string &in)", asFUNCTION(LoadSaveGameInto)},
    };
    for (const Method& method : methods)
    {
        CheckRegistration(engine->RegisterObjectMethod("qo_scene", method.declaration, method.function,
                                                       asCALL_CDECL_OBJFIRST),
                          method.declaration);
    }
    InstallLevelSummaryReader();
}
