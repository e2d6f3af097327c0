#pragma once

// The script host of the persisted-state target and its seeds: a scratch game folder holding scripts whose
// three persisted globals use every kind of record (scalars, strings, vec2, nested objects, arrays of
// values and of objects).

#include "core/app_flags.h"
#include "script/script_host.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

inline constexpr const char* kPersistFuzzSource = R"(
class Preset { persist string name; persist uint colour; persist array<float> layers; persist vec2 offset; }
class Config
{
    persist string name; persist float volume; persist int level; persist bool windowed;
    persist array<int> keys; persist array<string> recent; persist Preset current; int unsaved;
}
class Stats { persist uint deaths; persist array<bool> found; persist array<Preset> best; }
class Fog { persist array<Preset> list; }
Config config_persist;
Stats stats_persist;
Fog fog_presets;

void fill()
{
    config_persist.name = "player one";
    config_persist.volume = 0.75f;
    config_persist.level = -3;
    config_persist.windowed = true;
    config_persist.keys = {37, 38, 39};
    config_persist.recent = {"forest", "cave"};
    config_persist.current.name = "dusk";
    config_persist.current.colour = 0xFF112233;
    config_persist.current.layers = {0.5f, 1.5f};
    config_persist.current.offset.x = 4;
    stats_persist.deaths = 12;
    stats_persist.found = {true, false, true};
    stats_persist.best.resize(1);
    stats_persist.best[0].name = "fast";
    fog_presets.list.resize(2);
    fog_presets.list[0] = config_persist.current;
    fog_presets.list[1].name = "night";
    fog_presets.list[1].colour = 0x80000000;
}
)";

// Enters a scratch folder of its own (the host reads its scripts from the working folder and the user
// folder lies under XDG_DATA_HOME there) and builds the host; null when the scripts did not build.
inline std::unique_ptr<ScriptHost> MakePersistFuzzHost(AppFlags& flags)
{
    std::string folder = (std::filesystem::temp_directory_path() / "ravelwick-persist-XXXXXX").string();
    if (::mkdtemp(folder.data()) == nullptr)
        return nullptr;
    std::filesystem::current_path(folder);
    ::setenv("XDG_DATA_HOME", (std::filesystem::path(folder) / "data").c_str(), 1);
    std::filesystem::create_directories("content_src/scripts/source");
    std::ofstream("content_src/scripts/source/main.cpp") << kPersistFuzzSource;
    auto host = std::make_unique<ScriptHost>(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &flags);
    host->SetupEngine();
    host->Load();
    if (host->GetModule() == nullptr)
        return nullptr;
    return host;
}
