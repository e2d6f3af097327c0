#pragma once

#include <string>

class qo_scene;

// The last scene made for a named level, which the URL protocol's replay hand-over loads into; null when
// there is none or it is gone.
qo_scene* CurrentScene();
void SetCurrentScene(qo_scene* scene);

// Every scene by level name, a later one replacing the entry of an earlier one of the same name.
void RecordScene(const std::string& name, qo_scene* scene);
qo_scene* RecordedScene(const std::string& name);

// A scene that goes stops being current and leaves the registry.
void ForgetScene(qo_scene* scene);
