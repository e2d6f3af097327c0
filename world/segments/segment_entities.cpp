/*
 * Moves entities between resident segments when they stray out of their own, and reports every
 * entity held by segments or stored blocks to the AngelScript garbage collector.
 */
#include "world/entities/entity.h"
#include "world/segments/grid_maths.h"
#include "world/segments/segment_manager.h"

#include <angelscript.h>

void SegmentManager::RehomeEntities(SegmentData& segment)
{
    // i advances only when the entity stays: TakeEntity removes index i, so the next entity slides
    // into that index and is checked on the next pass.
    for (size_t i = 0; i < segment.Entities().size();)
    {
        qo_entity* entity = segment.Entities()[i];
        const float x = entity->X();
        const float y = entity->Y();
        // The margin widens the segment's square, so an entity just past the edge stays where it
        // is.
        if (entity->GetState() == qo_entity::kInSegment &&
            !InsideSquare(x, y, segment.X(), segment.Y(), kSegmentWorldSize, kSegmentMargin))
        {
            SegmentData* target = FindSegment(FloorDiv(TruncateWorld(x), kSegmentWorldSize),
                                              FloorDiv(TruncateWorld(y), kSegmentWorldSize));
            // With no resident segment at the new position, the entity stays even though it is
            // outside.
            if (target != nullptr && target != &segment)
            {
                segment.TakeEntity(i);
                target->AddEntity(entity);
                entity->Release();
                continue;
            }
        }
        ++i;
    }
}

void SegmentManager::EnumEntities(AngelScript::asIScriptEngine* engine)
{
    const auto report = [engine](const SegmentData& segment)
    {
        for (qo_entity* entity : segment.Entities())
        {
            engine->GCEnumCallback(entity);
        }
    };
    for (const auto& segment : ring_)
    {
        if (segment)
        {
            report(*segment);
        }
    }
    for (const auto& segment : pending_)
    {
        report(*segment);
    }
    for (const auto& [key, block] : store_.LevelMap())
    {
        report(block->Contents());
    }
    // A change entry whose block was never read from its stored blob has no entities yet, so
    // nothing is reported for it.
    for (const auto& [key, entry] : store_.ChangeMap())
    {
        if (entry.block)
        {
            report(entry.block->Contents());
        }
    }
}
