#pragma once

#include <cstdint>
#include <string>

class qo_scene;

// A save game's path in the user folder.
std::string SaveGamePath(const std::string& name);

// The scene's level file (its name and location) into the level map, its picture (or none) handed
// to the renderer. A missing file is silent and changes nothing; a name that is no single safe file name
// is refused with a log line. False unless a level was read.
bool LoadLevelFile(qo_scene& scene);
// Writes the scene's level to its file through a temporary file, so a failed save keeps the old file.
bool SaveLevelFile(qo_scene& scene);
// A save game into the change map, or the change map into a save game.
bool LoadSaveGame(qo_scene& scene, const std::string& name);
bool SaveLevelDiff(qo_scene& scene, const std::string& name);
