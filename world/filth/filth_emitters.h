#pragma once

#include "world/particles/global_emitter.h"
#include "world/particles/script_ref.h"
#include "world/tiles/tile_cell.h"

#include <array>
#include <cstdint>

class qo_particle_engine;
class qo_scene;
class SegmentData;

// The particle emitter kinds that show filth, looked up by name in the scene's particle engine: a row of
// three (ground, roof, wall) per family. A name the engine lacks leaves its entry empty: no emitter.
struct FilthEmitterTables
{
    static constexpr int kOrientations = 3;
    std::array<ScriptRef<qo_global_emitter>, 6 * kOrientations> resting;
    std::array<ScriptRef<qo_global_emitter>, 5 * kOrientations> create;
    std::array<ScriptRef<qo_global_emitter>, 5 * kOrientations> destroy;

    // Empties every table when the engine is null.
    void Bind(qo_particle_engine* engine);
};

// Where a side's emitter goes: its centre, size and turn in degrees.
struct FilthEmitterPlace
{
    float x, y, width, height, rotation;
};

// Ground for top sides, roof for bottom sides, wall for left and right sides.
int FilthOrientation(int side);
// The row of a filth value's family in the tables: kinds 1 to 5 are the five families in table order;
// -1 for clean sides, spikes and the values past them.
int FilthEmitterIndex(uint8_t value, int side);
// The middle of the side of the cell's shape at tile (tileX, tileY), spanning a tile along the surface
// and a third of one across it, turned with the surface.
FilthEmitterPlace PlaceOfFilthEmitter(const TileCell& cell, int side, int32_t tileX, int32_t tileY);

// The scene keeps each resident segment's filth sides (FilthSideMaps); the emitters come from its particle
// engine, when it has one.

// Replaces the resting emitter of side `side` of local tile (x, y) with one for `value` (none for 0).
void UpdateRestingEmitter(qo_scene& scene, const SegmentData& segment, int32_t x, int32_t y, int side,
                          uint8_t value, const TileCell& cell);
// The resting emitters of local tile (x, y) as its cell goes from `before` to `after`: an empty tile shows
// no filth, so its emitters die, and come back with the filth it still holds when it is solid again.
void FollowTileSolidity(qo_scene& scene, const SegmentData& segment, int32_t x, int32_t y,
                        const TileCell& before, const TileCell& after);
// Resting emitters for every filthy side of the segment (a segment streamed in, an engine bound).
void PlaceRestingEmitters(qo_scene& scene, const SegmentData& segment);
// Marks the segment's resting emitters dead, where they still belong to the scene's engine, and forgets
// them.
void KillRestingEmitters(qo_scene& scene, const SegmentData& segment);
// A burst for each side whose filth changed since the last step (the "_create" kind of the new value,
// the "_destroy" kind of the old one); the changes are then forgotten.
void SpawnFilthChangeParticles(qo_scene& scene, const SegmentData& segment);
