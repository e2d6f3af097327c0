#pragma once

#include "script/persist_codec.h"

#include <string>

// Reads the metadata and the persisted object of the level file at `path` into the script global
// "temp_level_persist", without touching any scene. False (with "Failed to open level file.\n" or
// "Level data invalid: " and the path where that is the reason) unless the summary was read.
bool ReadLevelSummary(const PersistContext& context, const std::string& path);

// Makes the level-statistics script functions read summaries with the active script's host.
void InstallLevelSummaryReader();
