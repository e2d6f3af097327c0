/*
 * Shows filth on tile sides with particle emitters. Bind fills three tables (resting, create,
 * destroy) by emitter name from the particle engine. FilthEmitterIndex turns a filth value and
 * side into a table row, and PlaceOfFilthEmitter puts the emitter at the middle of that side,
 * turned with its surface. Resting emitters are kept in the scene's per-segment resting map under
 * FilthSideKey, replaced one side at a time by UpdateRestingEmitter and freed by
 * KillRestingEmitters. Bursts are read from the pending map by SpawnFilthChangeParticles, which
 * then empties it.
 */
#include "world/filth/filth_emitters.h"

#include "world/particles/particle_engine.h"
#include "world/scene/scene.h"
#include "world/segments/grid_maths.h"
#include "world/segments/segment_data.h"
#include "world/tiles/tile_shapes.h"

#include <string>

namespace
{
// The order matters: table entry i belongs to family i / 3, so the resting table's six rows run
// through all six names, and the five-row burst tables stop before sparks.
constexpr const char* kFamilies[] = {"grime", "leaf", "trash", "slime", "polygons", "sparks"};
constexpr const char* kOrientationNames[] = {"_ground", "_roof", "_wall"};
constexpr uint32_t kEmitterSubLayer = 0;

template <size_t N>
void BindTable(std::array<ScriptRef<qo_global_emitter>, N>& table, qo_particle_engine* engine,
               const char* suffix)
{
    for (size_t i = 0; i < N; ++i)
    {
        // For example, i = 4 in the create table is family 1 and orientation 1, which gives
        // "leaf_roof_create".
        const std::string name = std::string(kFamilies[i / FilthEmitterTables::kOrientations]) +
                                 kOrientationNames[i % FilthEmitterTables::kOrientations] + suffix;
        table[i] = engine != nullptr ? ScriptRef<qo_global_emitter>::Adopt(engine->FindGlobalEmitter(name))
                                     : ScriptRef<qo_global_emitter>();
    }
}

bool Within(int value, int low, int high)
{
    return value >= low && value <= high;
}

// Turn in degrees from the shape's angle a. A top side uses a only within ±45, so a = 30 gives 30
// and a = 90 gives 0. A right side with a = 100 gives 10, and a left side of a flat shape gives
// -180.
float SurfaceRotation(const TileCell& cell, int side)
{
    const int a = TileShapeOf(cell.Shape()).angle;
    switch (side)
    {
    case kSideTop:
        return float(Within(a, -45, 45) ? a : 0);
    case kSideBottom:
        return float((a > 134 || a < -134) ? a - 180 : 0);
    case kSideLeft:
        return float((Within(a, -134, -45) ? a : -90) - 90);
    default:
        return float((Within(a, 46, 134) ? a : 90) - 90);
    }
}

// A burst or resting emitter of the table entry for `value` on the side, when the scene has an engine and
// the engine has that kind.
template <size_t N>
qo_particle_emitter* AddSideEmitter(qo_particle_engine* engine, const SegmentData& segment,
                                    const std::array<ScriptRef<qo_global_emitter>, N>& table, int32_t x,
                                    int32_t y, int side, uint8_t value, const TileCell& cell)
{
    const int index = FilthEmitterIndex(value, side);
    if (engine == nullptr || index < 0 || size_t(index) >= N || !table[size_t(index)])
    {
        return nullptr;
    }
    const FilthEmitterPlace place =
        PlaceOfFilthEmitter(cell, side, segment.X() * kSegmentTiles + x, segment.Y() * kSegmentTiles + y);
    // Emitters go on the main layer at sub-layer 0, with the bound global emitter's id as their
    // kind.
    qo_particle_emitter* emitter =
        engine->add_emitter(place.x, place.y, place.width, place.height, kMainLayer, kEmitterSubLayer,
                            int32_t(table[size_t(index)]->id));
    if (emitter != nullptr)
    {
        emitter->set_rotation(place.rotation);
    }
    return emitter;
}

void Kill(const RestingEmitter& resting, const qo_particle_engine* engine)
{
    // A slot of another engine, a freed slot or one given out again is no longer this side's.
    if (engine != nullptr && resting.engine == engine && resting.slot->owner == engine &&
        resting.slot->serial == resting.serial)
    {
        resting.slot->set_dead(true);
    }
}
} // namespace

void FilthEmitterTables::Bind(qo_particle_engine* engine)
{
    BindTable(resting, engine, "");
    BindTable(create, engine, "_create");
    BindTable(destroy, engine, "_destroy");
}

int FilthOrientation(int side)
{
    // These rows match kOrientationNames: 0 is ground, 1 is roof, 2 is wall.
    return side == kSideTop ? 0 : side == kSideBottom ? 1 : 2;
}

int FilthEmitterIndex(uint8_t value, int side)
{
    // Kinds 1 to 5 reach the families in table order from the second (leaf) on, as level files and scripts
    // made for these tables expect; kind 5 rests as sparks and lies past the burst tables, which the
    // callers' bounds checks leave without a burst. Spikes show no filth.
    if (value < 1 || value > 5)
    {
        return -1;
    }
    // For example, value 2 on a left side gives 2 * 3 + 2 = 8, which is family 8 / 3 = 2 ("trash")
    // and orientation 2 ("_wall").
    return value * FilthEmitterTables::kOrientations + FilthOrientation(side);
}

// The corners are in tile units, so the centre is the tile position plus the midpoint of the
// side's two ends, scaled by kTileSize. Ends (0,0) and (1,0) at tile (3,4) give x = 3.5 * size.
FilthEmitterPlace PlaceOfFilthEmitter(const TileCell& cell, int side, int32_t tileX, int32_t tileY)
{
    const float size = float(kTileSize);
    const TileShape& shape = TileShapeOf(cell.Shape());
    const float* a = shape.corners[kTileSideEnds[side][0]];
    const float* b = shape.corners[kTileSideEnds[side][1]];
    const bool wall = side == kSideLeft || side == kSideRight;
    FilthEmitterPlace place;
    place.x = (float(tileX) + (a[0] + b[0]) * 0.5f) * size;
    place.y = (float(tileY) + (a[1] + b[1]) * 0.5f) * size;
    place.width = wall ? size / 3.0f : size;
    place.height = wall ? size : size / 3.0f;
    place.rotation = SurfaceRotation(cell, side);
    return place;
}

void UpdateRestingEmitter(qo_scene& scene, const SegmentData& segment, int32_t x, int32_t y, int side,
                          uint8_t value, const TileCell& cell)
{
    auto& resting = scene.FilthSidesOf(segment).resting;
    const uint32_t key = FilthSideKey(side, x, y);
    // The old emitter is always killed first, so a value with no kind (0, or past the table)
    // leaves the side with no emitter.
    if (auto it = resting.find(key); it != resting.end())
    {
        Kill(it->second, scene.ParticleEngine());
        resting.erase(it);
    }
    if (qo_particle_emitter* emitter = AddSideEmitter(scene.ParticleEngine(), segment,
                                                      scene.FilthEmitters().resting, x, y, side, value, cell))
    {
        // The serial is stored so that Kill can tell later whether the engine has handed the slot
        // to another emitter.
        resting[key] = RestingEmitter{scene.ParticleEngine(), emitter, emitter->serial};
    }
}

void FollowTileSolidity(qo_scene& scene, const SegmentData& segment, int32_t x, int32_t y,
                        const TileCell& before, const TileCell& after)
{
    // Only a change of solidity alters what is shown, and a segment without filth has nothing to
    // show.
    if (before.Solid() == after.Solid() || !segment.HasFilth())
    {
        return;
    }
    const FilthEntry filth = segment.Filth(x, y);
    for (int side = kSideTop; side <= kSideRight; ++side)
    {
        if (filth.Side(side) != 0)
        {
            // The stored filth is never touched here. An empty tile gets 0, which kills its
            // emitters, and a solid one gets the stored value back.
            UpdateRestingEmitter(scene, segment, x, y, side, after.Solid() ? filth.Side(side) : 0, after);
        }
    }
}

void PlaceRestingEmitters(qo_scene& scene, const SegmentData& segment)
{
    // Segments stream in by the row; without an engine there is nothing to look for.
    if (scene.ParticleEngine() == nullptr || !segment.HasFilth() || !segment.HasLayer(kMainLayer))
    {
        return;
    }
    const int32_t size = int32_t(segment.Size());
    for (int32_t y = 0; y < size; ++y)
    {
        for (int32_t x = 0; x < size; ++x)
        {
            const FilthEntry filth = segment.Filth(x, y);
            const TileCell cell = segment.Cell(kMainLayer, x, y);
            // The solidity test in the loop condition skips empty tiles without looking at their
            // sides.
            for (int side = kSideTop; side <= kSideRight && cell.Solid(); ++side)
            {
                if (filth.Side(side) != 0)
                {
                    UpdateRestingEmitter(scene, segment, x, y, side, filth.Side(side), cell);
                }
            }
        }
    }
}

void KillRestingEmitters(qo_scene& scene, const SegmentData& segment)
{
    auto& resting = scene.FilthSidesOf(segment).resting;
    for (const auto& [key, emitter] : resting)
    {
        Kill(emitter, scene.ParticleEngine());
    }
    resting.clear();
}

void SpawnFilthChangeParticles(qo_scene& scene, const SegmentData& segment)
{
    auto& pending = scene.FilthSidesOf(segment).pending;
    const FilthEmitterTables& tables = scene.FilthEmitters();
    for (const auto& [key, change] : pending)
    {
        // A side changed and then changed back within one step produces no burst.
        if (change.oldValue == change.newValue)
        {
            continue;
        }
        // This undoes FilthSideKey: the side is in bits 16 and up, y in bits 8 to 15, x in bits 0
        // to 7.
        const int side = int(key >> 16);
        const int32_t x = int32_t(key & 255);
        const int32_t y = int32_t(key >> 8 & 255);
        const TileCell cell = segment.Cell(kMainLayer, x, y);
        // A value of 0 has no table row, so a newly soiled side gets only a create burst and a
        // cleaned side only a destroy burst.
        AddSideEmitter(scene.ParticleEngine(), segment, tables.create, x, y, side, change.newValue, cell);
        AddSideEmitter(scene.ParticleEngine(), segment, tables.destroy, x, y, side, change.oldValue, cell);
    }
    pending.clear();
}
