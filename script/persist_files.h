#pragma once

#include "script/persist_codec.h"

#include <string>

// The persisted-state files of the user folder: magic (48 bits), version 1 (16 bits), the file's byte
// size (32 bits), then the member records of one script global, filled to the next byte.
enum class PersistFileKind
{
    Config,     // "user/config", "VX_CFG", config_persist
    Stats,      // "user/stats" + slot, "VX_STA", stats_persist
    FogPresets, // "user/fog_presets", "VX_FOG", fog_presets
};

// The file's full path in the user folder.
std::string PersistFilePath(PersistFileKind kind, unsigned slot = 0);

// The file's bytes as they would be saved now; empty (with the error logged) when the global is missing.
std::string EncodePersistFile(const PersistContext& context, PersistFileKind kind);
// Reads file bytes into the global. A wrong magic, or a file that ends inside its records, loads nothing,
// logs the kind's loading error and returns false.
bool DecodePersistFile(const PersistContext& context, PersistFileKind kind, const void* data, size_t size);

// Writes the file through a temporary file and a rename.
void SavePersistFile(const PersistContext& context, PersistFileKind kind, unsigned slot = 0);
void LoadPersistFile(const PersistContext& context, PersistFileKind kind, unsigned slot = 0);
