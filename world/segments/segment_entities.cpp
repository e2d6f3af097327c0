#include "world/entities/entity.h"
#include "world/scene/scene.h"
#include "world/segments/grid_maths.h"
#include "world/segments/segment_manager.h"

#include <angelscript.h>

void SegmentManager::HandOverEntities(SegmentData& segment)
{
    if (scene_ == nullptr)
    {
        return;
    }
    while (!segment.Entities().empty())
    {
        qo_entity* entity = segment.TakeEntity(0);
        scene_->add_entity_streaming(entity, entity->streamPersist);
        entity->Release();
    }
}

void SegmentManager::RehomeEntities(SegmentData& segment)
{
    for (size_t i = 0; i < segment.Entities().size();)
    {
        qo_entity* entity = segment.Entities()[i];
        const float x = entity->X();
        const float y = entity->Y();
        if (entity->state == qo_entity::kInSegment &&
            !InsideSquare(x, y, segment.X(), segment.Y(), kSegmentWorldSize, kSegmentMargin))
        {
            SegmentData* target = FindSegment(FloorDiv(TruncateWorld(x), kSegmentWorldSize),
                                              FloorDiv(TruncateWorld(y), kSegmentWorldSize));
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

void SegmentManager::RemoveBorderEntities()
{
    if (scene_ == nullptr)
    {
        return;
    }
    const auto removeFrom = [this](int32_t x, int32_t y)
    {
        SegmentData* segment = FindSegment(x, y);
        if (segment == nullptr)
        {
            return;
        }
        // remove_entity only queues: the segment keeps the entity, and its list, until process_pending.
        for (qo_entity* entity : segment->Entities())
        {
            if (entity->state == qo_entity::kInSegment && !entity->streamPersist)
            {
                scene_->remove_entity(entity);
            }
        }
    };
    // The rows take the corners; the columns run between them.
    for (int32_t x = x0_ + kBorderInset; x <= x1_ - kBorderInset; ++x)
    {
        removeFrom(x, y0_ + kBorderInset);
        removeFrom(x, y1_ - kBorderInset);
    }
    for (int32_t y = y0_ + kBorderInset + 1; y <= y1_ - kBorderInset - 1; ++y)
    {
        removeFrom(x0_ + kBorderInset, y);
        removeFrom(x1_ - kBorderInset, y);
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
    for (const auto& [key, entry] : store_.ChangeMap())
    {
        if (entry.block)
        {
            report(entry.block->Contents());
        }
    }
}
