#pragma once

#include "wire/level_hash.h"
#include "world/segment_records/segment_blob.h"

#include <cstddef>
#include <cstdint>
#include <string>

class qo_scene;

inline constexpr uint16_t kLevelFileVersion = 44;
inline constexpr uint16_t kOldestLevelFileVersion = 43;
// The first version with the picture-size field.
inline constexpr uint16_t kLevelPictureVersion = 44;
// Magic, version, file size and segment count.
inline constexpr uint32_t kLevelHeaderBytes = 16;

// Parses a level file (`isDiff` false: "VX_LVL", its blocks go into the level map) or a save game
// ("VX_LDF", its blocks are kept stored in the change map) held in memory, for a scene with a level.
// A level's hash is taken first, from all its bytes (a save game leaves the level's hash alone). Every count,
// size and offset is checked against the buffer and every block is decoded before anything is kept: on any
// fault nothing of the file is kept, the map it was read for is left empty, and the result is false. A file
// of a version below 43 is refused without a message; the other faults are logged.
bool ReadLevel(qo_scene& scene, const uint8_t* data, size_t size, bool isDiff);

// Whether `data` is a whole level file ("VX_LVL") or save game ("VX_LDF") that ReadLevel would take: the
// same checks of every count, offset and block, with nothing kept. Faults are logged under `name`.
bool CheckLevelFile(const uint8_t* data, size_t size, const std::string& name);

// The complete level file (or save game) of the scene; empty when it cannot be made.
SegmentBlob WriteLevel(qo_scene& scene, bool isDiff);
