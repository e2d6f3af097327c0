#pragma once

#include <string>
#include <vector>

// The identity text of the level file at `path` (its level hash); "" when it cannot be read.
std::string LevelIdentityOfFile(const std::string& path);

// The identity of the level `name` in the first of `folders` that holds it; "" when none does or the name
// is no single safe file name. Reads files only, so it may run on any thread.
std::string LevelIdentityInFolders(const std::vector<std::string>& folders, const std::string& name);

class qo_scene;
// The identity of the level the scene has loaded (empty for a scene without a level), as scores are
// signed with it.
std::string SceneLevelIdentity(const qo_scene& scene);
