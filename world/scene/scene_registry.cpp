/*
 * Keeps one current-scene pointer and a name-to-scene map as file-local state that every caller
 * shares, and owns none of the scenes. RecordScene overwrites any earlier entry of the same name,
 * and RecordedScene gives null for an unknown name.
 */
#include "world/scene/scene_registry.h"

#include <map>

namespace
{
qo_scene* g_current_scene = nullptr;
std::map<std::string, qo_scene*> g_scene_registry;
} // namespace

qo_scene* CurrentScene()
{
    return g_current_scene;
}

void SetCurrentScene(qo_scene* scene)
{
    g_current_scene = scene;
}

void RecordScene(const std::string& name, qo_scene* scene)
{
    g_scene_registry[name] = scene;
}

qo_scene* RecordedScene(const std::string& name)
{
    const auto it = g_scene_registry.find(name);
    return it == g_scene_registry.end() ? nullptr : it->second;
}

void ForgetScene(qo_scene* scene)
{
    if (g_current_scene == scene)
    {
        g_current_scene = nullptr;
    }
    // The map is searched by value, so a scene recorded under several names loses every one of
    // those entries.
    std::erase_if(g_scene_registry, [scene](const auto& entry) { return entry.second == scene; });
}
