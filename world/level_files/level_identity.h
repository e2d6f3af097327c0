#pragma once

#include <string>

class qo_scene;
// The identity of the level the scene has loaded (empty for a scene without a level), as scores are
// signed with it.
std::string SceneLevelIdentity(const qo_scene& scene);
