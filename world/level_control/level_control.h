#pragma once

#include "core/level_location.h"

#include <cstdint>
#include <string>

class qo_scene;

// The level operations the scripts call on a scene. A scene without a level ignores them.

// Sets the location and the name, drops the level in memory and reads the named one; a level that is missing
// or damaged gives an empty world with the name set.
void LoadLevelFrom(qo_scene& scene, const std::string& name, LevelLocation location);
void LoadLevel(qo_scene& scene, const std::string& name);
void LoadLevelDownload(qo_scene& scene, const std::string& name);
void LoadLevelUser(qo_scene& scene, const std::string& name);
void LoadLevelDlc(qo_scene& scene, const std::string& name);
// Drops the play state and reads the level file again.
void ReloadLevel(qo_scene& scene);
// The play state of a save game on top of the level in memory.
void LoadSaveGameInto(qo_scene& scene, const std::string& name);
// The play state becomes the level, which is written to its file.
void SaveLevel(qo_scene& scene);

// A checkpoint keeps the play state and "level_persist" to go back to, optionally also as a save game;
// a backup makes the play state the level in memory. Loading one that was never saved leaves
// "level_persist" alone but still resets the resident segments.
void SaveCheckpoint(qo_scene& scene, bool toFile, const std::string& name);
void LoadCheckpoint(qo_scene& scene);
void SaveBackup(qo_scene& scene);
void LoadBackup(qo_scene& scene);
