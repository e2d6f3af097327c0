#pragma once

#include "core/script_binding.h"

#include <angelscript.h>

#include <span>

#include <functional>
#include <string>

// The persisted-state script functions, for the core registration to place: save / load of config, stats
// and fog presets, the four level-summary loaders and the two level deletions. Their host is the
// engine's (SetEngineHost).
std::span<const ScriptFunction> PersistGlobals();

// The level-summary reader belongs to the world: it reads the level file at `path` and puts its stored
// level object into "temp_level_persist". Until one is installed the loaders return false.
using LevelSummaryReader = std::function<bool(const std::string& path)>;
void SetLevelSummaryReader(LevelSummaryReader reader);

// The C++ sides of the script functions, callable with the host of the active script context.
void SaveConfigPersist();
void LoadConfigPersist();
void SaveStatsPersist(unsigned slot);
void LoadStatsPersistEngine(unsigned slot);
void SaveFogPresets();
void LoadFogPresets();
// Level names are single file names (IsSafeFileName); any other name gives false.
bool LoadLevelStats(const std::string& name);
bool LoadLevelStatsDlc(const std::string& name);
bool LoadLevelStatsUser(const std::string& name);
bool LoadLevelStatsDownload(const std::string& name);
bool DeleteLevelUser(const std::string& name);
bool DeleteLevelDownload(const std::string& name);
