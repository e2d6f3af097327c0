/*
 * Implements the script functions that save and load persisted files and that read or delete level
 * files. Save and Load find the ScriptHost of the engine running the current script and pass a
 * PersistContext built from it to the persist-file routines; they do nothing when there is no
 * context or host. The level-summary loaders join a location's folder with a checked file name and
 * give the path to the reader installed through SetLevelSummaryReader. The deletions remove only
 * regular files. PersistGlobals pairs each wrapper with its script declaration.
 */
#include "script/persist_api.h"

#include "core/level_location.h"
#include "core/path_safety.h"
#include "core/script_binding.h"
#include "script/engine_api.h"
#include "script/persist_files.h"
#include "script/script_host.h"

#include <filesystem>
#include <system_error>

using namespace AngelScript;

namespace
{
// Installed once by the application before the scripts run; read on the logic thread.
LevelSummaryReader& SummaryReader()
{
    // Never destroyed: an exit while a script still runs must not take it from under the logic thread.
    static LevelSummaryReader* const reader = new LevelSummaryReader;
    return *reader;
}

ScriptHost* ActiveHost()
{
    asIScriptContext* context = asGetActiveContext();
    return context ? GetEngineHost(context->GetEngine()) : nullptr;
}

void Save(PersistFileKind kind, unsigned slot = 0)
{
    if (ScriptHost* host = ActiveHost())
    {
        // The context is rebuilt on every call, so it follows the host's current module. It holds
        // the host by reference and is used only within this call.
        SavePersistFile(MakePersistContext(*host), kind, slot);
    }
}

void Load(PersistFileKind kind, unsigned slot = 0)
{
    if (ScriptHost* host = ActiveHost())
    {
        LoadPersistFile(MakePersistContext(*host), kind, slot);
    }
}

bool LoadSummary(const std::string& folder, const std::string& name)
{
    const LevelSummaryReader& reader = SummaryReader();
    // The name is checked first, so a name with folder parts never reaches the reader. An empty
    // reader converts to false, so load_level_stats("a.lvl") returns false without reading
    // anything before a reader is installed.
    return IsSafeFileName(name) && reader && reader(folder + name);
}

bool Delete(const std::string& folder, const std::string& name)
{
    if (!IsSafeFileName(name))
    {
        return false;
    }
    // Only a level file goes; a folder or a link of that name is left alone.
    std::error_code error;
    // The name is appended straight to the folder string, so the folder must already end in a
    // separator for the path to point inside it.
    const std::string path = folder + name;
    // symlink_status does not follow links, so a link to a level reports a symlink and is kept. A
    // missing path or an error gives a type that is not regular, and the function returns false.
    if (std::filesystem::symlink_status(path, error).type() != std::filesystem::file_type::regular)
    {
        return false;
    }
    // This overload reports failure through `error` instead of throwing, so a failed removal
    // reaches the script as false.
    return std::filesystem::remove(path, error);
}

} // namespace

void SetLevelSummaryReader(LevelSummaryReader reader)
{
    // Replaces any earlier reader; every later summary load goes through the new one.
    SummaryReader() = std::move(reader);
}

void SaveConfigPersist()
{
    Save(PersistFileKind::Config);
}
void LoadConfigPersist()
{
    Load(PersistFileKind::Config);
}
void SaveStatsPersist(unsigned slot)
{
    Save(PersistFileKind::Stats, slot);
}
void LoadStatsPersistEngine(unsigned slot)
{
    Load(PersistFileKind::Stats, slot);
}
void SaveFogPresets()
{
    Save(PersistFileKind::FogPresets);
}
void LoadFogPresets()
{
    Load(PersistFileKind::FogPresets);
}

bool LoadLevelStats(const std::string& name)
{
    // The four loaders differ only in the location whose folder they search.
    return LoadSummary(LevelFolder(LevelLocation::Game), name);
}
bool LoadLevelStatsDlc(const std::string& name)
{
    return LoadSummary(LevelFolder(LevelLocation::Extra), name);
}
bool LoadLevelStatsUser(const std::string& name)
{
    return LoadSummary(LevelFolder(LevelLocation::User), name);
}
bool LoadLevelStatsDownload(const std::string& name)
{
    return LoadSummary(LevelFolder(LevelLocation::Downloaded), name);
}
bool DeleteLevelUser(const std::string& name)
{
    // Only user and downloaded levels can be deleted from script; the game and extra folders have
    // no deletion function.
    return Delete(LevelFolder(LevelLocation::User), name);
}
bool DeleteLevelDownload(const std::string& name)
{
    return Delete(LevelFolder(LevelLocation::Downloaded), name);
}

std::span<const ScriptFunction> PersistGlobals()
{
    // The array is static so the span returned to the registration stays valid.
    static const ScriptFunction functions[] = {
        {"void save_config_persist()", asFUNCTION(SaveConfigPersist)},
        {"void load_config_persist()", asFUNCTION(LoadConfigPersist)},
        {"void save_stats_persist(uint)", asFUNCTION(SaveStatsPersist)},
        {"void load_stats_persist_engine(uint)", asFUNCTION(LoadStatsPersistEngine)},
        {"void save_fog_presets()", asFUNCTION(SaveFogPresets)},
        {"void load_fog_presets()", asFUNCTION(LoadFogPresets)},
        {"bool load_level_stats(const string &in)", asFUNCTION(LoadLevelStats)},
        {"bool load_level_stats_dlc(const string &in)", asFUNCTION(LoadLevelStatsDlc)},
        {"bool load_level_stats_user(const string &in)", asFUNCTION(LoadLevelStatsUser)},
        {"bool load_level_stats_download(const string &in)", asFUNCTION(LoadLevelStatsDownload)},
        {"bool delete_level_user(const string &in)", asFUNCTION(DeleteLevelUser)},
        {"bool delete_level_download(const string &in)", asFUNCTION(DeleteLevelDownload)},
    };
    return functions;
}
