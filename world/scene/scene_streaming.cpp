/*
 * Reacts to segment events on behalf of one scene. An incoming segment hands its entities to the
 * scene, clears its solid tiles that have no sprite, then places resting filth emitters and joins
 * filth at its borders. A leaving segment frees its entities and removes them from the scene. A
 * destroyed segment kills its emitters only if FilthSidesOf ever created side maps for it, because
 * that call inserts the map entry. StepWindow runs after the window moves: it bursts filth changes
 * inside the border ring and drops non-persistent entities on the ring.
 */
#include "world/scene/scene_streaming.h"

#include "world/entities/entity.h"
#include "world/filth/filth_emitters.h"
#include "world/filth/filth_joins.h"
#include "world/scene/scene.h"
#include "world/scene/scene_tiles.h"
#include "world/segments/grid_maths.h"

void SceneStreaming::SegmentCameIn(SegmentData& segment)
{
    // Each TakeEntity shortens the list, so taking index 0 until the list is empty drains every
    // entity.
    while (!segment.Entities().empty())
    {
        qo_entity* entity = segment.TakeEntity(0);
        scene_.add_entity_streaming(entity, entity->streamPersist);
        entity->Release();
    }
    if (!segment.HasLayer(kMainLayer))
    {
        return;
    }
    const int32_t size = int32_t(segment.Size());
    for (int32_t y = 0; y < size; ++y)
    {
        for (int32_t x = 0; x < size; ++x)
        {
            // Tile coordinates are the segment's grid position scaled by kSegmentTiles plus the
            // local cell.
            const TileCell cell = segment.Cell(kMainLayer, x, y);
            if (cell.Solid() && cell.SpriteTile() == 0)
            {
                // The cell goes through SetTile rather than straight into the segment, so
                // solidity, filth and edge updates run as they do for any edit.
                SetTile(scene_, segment.X() * kSegmentTiles + x, segment.Y() * kSegmentTiles + y, kMainLayer,
                        TileCell{});
            }
        }
    }
    // The emitters and border joins come after the clearing loop, so they work from the cleared
    // tiles.
    PlaceRestingEmitters(scene_, segment);
    UpdateFilthJoinsAtBorders(*scene_.Segments(), segment);
}

void SceneStreaming::SegmentLeaving(SegmentData& segment)
{
    for (qo_entity* entity : segment.Entities())
    {
        entity->Free();
        // The segment link is cut before removal, so the scene no longer ties the entity to a
        // segment that is going away.
        entity->segment = nullptr;
        scene_.remove_entity(entity);
    }
}

void SceneStreaming::SegmentDestroyed(const SegmentData& segment)
{
    // A segment whose side maps were never requested through FilthSidesOf has no entry here, and
    // nothing is killed for it.
    const auto it = filthSides_.find(&segment);
    if (it == filthSides_.end())
    {
        return;
    }
    KillRestingEmitters(scene_, segment);
    filthSides_.erase(it);
}

void SceneStreaming::StepWindow()
{
    SegmentManager& segments = *scene_.Segments();
    const int32_t inset = SegmentManager::kBorderInset;
    // Both loops are inclusive and run kBorderInset in from each window edge.
    for (int32_t x = segments.X0() + inset; x <= segments.X1() - inset; ++x)
    {
        for (int32_t y = segments.Y0() + inset; y <= segments.Y1() - inset; ++y)
        {
            if (const SegmentData* segment = segments.FindSegment(x, y))
            {
                SpawnFilthChangeParticles(scene_, *segment);
            }
        }
    }
    RemoveBorderEntities();
}

void SceneStreaming::RemoveBorderEntities()
{
    SegmentManager& segments = *scene_.Segments();
    const auto removeFrom = [&](int32_t x, int32_t y)
    {
        const SegmentData* segment = segments.FindSegment(x, y);
        if (segment == nullptr)
        {
            return;
        }
        // remove_entity only queues: the segment keeps the entity, and its list, until process_pending.
        for (qo_entity* entity : segment->Entities())
        {
            // Only entities still in the kInSegment state and without the persist flag are
            // dropped.
            if (entity->GetState() == qo_entity::kInSegment && !entity->streamPersist)
            {
                scene_.remove_entity(entity);
            }
        }
    };
    const int32_t inset = SegmentManager::kBorderInset;
    // The rows take the corners; the columns run between them.
    for (int32_t x = segments.X0() + inset; x <= segments.X1() - inset; ++x)
    {
        removeFrom(x, segments.Y0() + inset);
        removeFrom(x, segments.Y1() - inset);
    }
    // The columns start one past the top row and stop one before the bottom row, so corner
    // segments are visited only once. For example, with rows at y 0 and 3 the columns cover y 1
    // and 2.
    for (int32_t y = segments.Y0() + inset + 1; y <= segments.Y1() - inset - 1; ++y)
    {
        removeFrom(segments.X0() + inset, y);
        removeFrom(segments.X1() - inset, y);
    }
}
