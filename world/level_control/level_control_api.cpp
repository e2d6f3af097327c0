/*
 * Binds the scene's level-file, save-game, checkpoint and backup operations to scripts as methods
 * of "qo_scene", then installs the level-summary reader, all in one call.
 */
#include "world/level_control/level_control_api.h"

#include "core/registration_check.h"
#include "core/script_binding.h"
#include "world/level_control/level_control.h"
#include "world/level_files/level_summary.h"

using namespace AngelScript;

void RegisterLevelControlApi(asIScriptEngine* engine)
{
    // Each entry pairs a script declaration with a free function whose first parameter is the
    // scene; asCALL_CDECL_OBJFIRST passes the script object in that first parameter.
    const ScriptMethod methods[] = {
        {"void save_level()", asFUNCTION(SaveLevel), asCALL_CDECL_OBJFIRST},
        {"void load_level(const string &in)", asFUNCTION(LoadLevel), asCALL_CDECL_OBJFIRST},
        {"void load_level_download(const string &in)", asFUNCTION(LoadLevelDownload), asCALL_CDECL_OBJFIRST},
        {"void load_level_user(const string &in)", asFUNCTION(LoadLevelUser), asCALL_CDECL_OBJFIRST},
        {"void load_level_dlc(const string &in)", asFUNCTION(LoadLevelDlc), asCALL_CDECL_OBJFIRST},
        {"void reload_level()", asFUNCTION(ReloadLevel), asCALL_CDECL_OBJFIRST},
        {"void save_backup()", asFUNCTION(SaveBackup), asCALL_CDECL_OBJFIRST},
        {"void load_backup()", asFUNCTION(LoadBackup), asCALL_CDECL_OBJFIRST},
        {"void save_checkpoint(bool, const string &in)", asFUNCTION(SaveCheckpoint), asCALL_CDECL_OBJFIRST},
        {"void load_checkpoint()", asFUNCTION(LoadCheckpoint), asCALL_CDECL_OBJFIRST},
        {"void load_save_game(const string &in)", asFUNCTION(LoadSaveGameInto), asCALL_CDECL_OBJFIRST},
    };
    RegisterMethods(engine, "qo_scene", methods);
    // The level-summary reader is installed here as well, so it is present whenever these methods
    // are.
    InstallLevelSummaryReader();
}
