/*
 * Keeps a scene's entity and prop bookkeeping. Entities sit in the scene list, a pending list of
 * adds and removes that ApplyPendingEntities applies to the segments, and a uid map of persistent
 * streamed entities, each list holding its own reference; ReleaseEntities and EnumEntities walk
 * these same lists for teardown and the collector. Props take no reference here: each lives in one
 * segment or block list, found again through its stored home coordinates. The prepare functions
 * rebuild prepared_ from scratch on every call, capped at kPreparedCapacity, and
 * get_prepared_element hands its entries out with an extra reference.
 */
#include "core/debug_stream.h"
#include "world/entities/entity.h"
#include "world/props/prop.h"
#include "world/scene/scene.h"
#include "world/segments/grid_maths.h"

#include <algorithm>
#include <utility>

namespace
{
// Checked only by add_entity; add_entity_streaming appends to the scene list without this limit.
constexpr uint32_t kEntityListCapacity = 4096;

// Linear search, used so that an entity is never queued twice in the pending list.
bool Contains(const std::vector<qo_entity*>& list, const qo_entity* entity)
{
    return std::find(list.begin(), list.end(), entity) != list.end();
}
} // namespace

// An entity already in this scene is left as it is, including its listed flag. One from another
// scene is first queued for removal there; if this list is then full, it returns with the entity
// in no scene. unlisted 1 clears listed, so prepare_step and prepare_draw skip it in the scene
// list while prepare_all still takes it.
void qo_scene::add_entity(qo_entity* entity, int32_t unlisted)
{
    if (entity == nullptr || entity->scene == this)
    {
        return;
    }
    if (entity->scene != nullptr)
    {
        entity->scene->remove_entity(entity);
    }
    if (entities_.size() >= kEntityListCapacity)
    {
        return;
    }
    entity->AddRef();
    entities_.push_back(entity);
    entity->scene = this;
    entity->listed = unlisted == 0;
}

void qo_scene::remove_entity(qo_entity* entity)
{
    if (entity == nullptr)
    {
        return;
    }
    // Held across the call: the list's reference may be the last but one.
    entity->AddRef();
    // Erases every copy, releasing one reference for each.
    for (auto it = entities_.begin(); it != entities_.end();)
    {
        if (*it == entity)
        {
            it = entities_.erase(it);
            entity->Release();
        }
        else
        {
            ++it;
        }
    }
    // An entity of another scene only loses its entries in this list; its own scene's state is
    // left alone.
    if (entity->scene == this)
    {
        entity->QueueForRemoval();
        entity->scene = nullptr;
        // An entity already pending keeps its single pending entry and reference, and
        // ApplyPendingEntities acts on whatever state QueueForRemoval has left it in.
        if (!Contains(pendingEntities_, entity))
        {
            entity->AddRef();
            pendingEntities_.push_back(entity);
        }
        // Only the entity's own entry: another entity may have taken over its uid.
        const auto mapped = entitiesByUid_.find(entity->uid);
        if (mapped != entitiesByUid_.end() && mapped->second == entity)
        {
            entitiesByUid_.erase(mapped);
            entity->Release();
        }
    }
    // Balances the AddRef at the start and may destroy the entity, so nothing touches it
    // afterwards.
    entity->Release();
}

void qo_scene::DropPendingAdds()
{
    // Gathered first so remove_entity, which releases references, never runs while
    // pendingEntities_ is being iterated; each entity keeps its pending entry and is then freed
    // there rather than placed.
    std::vector<qo_entity*> waiting;
    for (qo_entity* entity : pendingEntities_)
    {
        if (entity->GetState() == qo_entity::kPendingAdd && entity->scene == this)
        {
            waiting.push_back(entity);
        }
    }
    for (qo_entity* entity : waiting)
    {
        remove_entity(entity);
    }
}

void qo_scene::add_entity_streaming(qo_entity* entity, bool persist)
{
    if (entity == nullptr)
    {
        return;
    }
    // An entity of this scene is in its list already; listing it twice would list it twice to the
    // scripts and keep a reference that no removal takes back.
    if (entity->scene != this)
    {
        entity->AddRef();
        entities_.push_back(entity);
        entity->scene = this;
    }
    // Cleared so the step and draw loops reach a streamed entity only through its segment once
    // placed, and initialised is cleared so prepare_step_initialise lists it once.
    entity->listed = false;
    entity->streamStep = true;
    entity->streamOut = true;
    entity->streamPersist = persist;
    entity->initialised = false;
    entity->QueueForSegment();
    if (!Contains(pendingEntities_, entity))
    {
        entity->AddRef();
        pendingEntities_.push_back(entity);
    }
    if (!persist)
    {
        return;
    }
    // A uid of 0 means none yet.
    if (entity->uid == 0)
    {
        entity->uid = nextEntityUid++;
    }
    // The counter moves past any uid given from outside: an entity arriving with uid 50 while
    // nextEntityUid is 11 sets the counter to 51. 0xFFFFFFFF is skipped because adding 1 would
    // wrap to 0.
    if (entity->uid != 0xFFFFFFFFu)
    {
        nextEntityUid = std::max(nextEntityUid, entity->uid + 1);
    }
    // try_emplace inserts only when the uid is new; a new entry takes one reference for the map.
    const auto [mapped, added] = entitiesByUid_.try_emplace(entity->uid, entity);
    if (added)
    {
        entity->AddRef();
        return;
    }
    debugStream << "ERROR:\n Entity with uid " << entity->uid << " already exists!\n";
    // On a duplicate uid the newer entity replaces the mapped one, whose map reference is
    // released; the same entity streamed again keeps its existing entry and reference.
    if (mapped->second != entity)
    {
        entity->AddRef();
        std::exchange(mapped->second, entity)->Release();
    }
}

AngelScript::asIScriptObject* qo_scene::get_entity_by_uid(uint32_t uid)
{
    const auto mapped = entitiesByUid_.find(uid);
    // An entity without a script object answers null like a missing uid.
    AngelScript::asIScriptObject* object =
        mapped != entitiesByUid_.end() ? mapped->second->Object() : nullptr;
    if (object != nullptr)
    {
        object->AddRef();
    }
    return object;
}

void qo_scene::ApplyPendingEntities()
{
    // Taken out first: releasing the last reference may run a script destructor that queues again.
    std::vector<qo_entity*> pending = std::move(pendingEntities_);
    // A moved-from vector is only valid, not guaranteed empty; clear makes it so.
    pendingEntities_.clear();
    for (qo_entity* entity : pending)
    {
        // Without a segment manager, or with no resident segment at the entity's position, a
        // pending add is dropped from the list unplaced, and its pending reference is still
        // released below.
        if (entity->GetState() == qo_entity::kPendingAdd && segments_)
        {
            const int32_t size = SegmentWorldSize(kMainLayer);
            SegmentData* target = segments_->FindSegment(FloorDiv(TruncateWorld(entity->X()), size),
                                                         FloorDiv(TruncateWorld(entity->Y()), size));
            if (target != nullptr)
            {
                // Streamed again while still in a segment: it moves rather than joining a second list.
                if (entity->segment != target)
                {
                    if (entity->segment != nullptr)
                    {
                        entity->segment->RemoveEntity(entity);
                    }
                    target->AddEntity(entity);
                }
                // Runs even when the entity was already in the target segment.
                entity->SettleInSegment();
            }
        }
        else if (entity->GetState() == qo_entity::kPendingRemove)
        {
            if (entity->segment != nullptr)
            {
                entity->segment->RemoveEntity(entity);
            }
            entity->Free();
        }
        // Every pending entry gives up the one reference it held, whatever its state.
        entity->Release();
    }
}

void qo_scene::ReleaseEntities()
{
    // The lists are moved out before any release, so a script destructor that runs meanwhile sees
    // empty members. The scene pointer is cleared only where it still points here.
    std::vector<qo_entity*> listed = std::move(entities_);
    entities_.clear();
    std::vector<qo_entity*> pending = std::move(pendingEntities_);
    pendingEntities_.clear();
    std::map<uint32_t, qo_entity*> mapped = std::move(entitiesByUid_);
    entitiesByUid_.clear();
    for (qo_entity* entity : listed)
    {
        if (entity->scene == this)
        {
            entity->scene = nullptr;
        }
        entity->Release();
    }
    for (qo_entity* entity : pending)
    {
        entity->Release();
    }
    for (const auto& [uid, entity] : mapped)
    {
        entity->Release();
    }
    ClearPrepared();
}

// One callback per reference the scene holds, so an entity in all three lists is reported three
// times, matching its three references; segment and prepared references follow.
void qo_scene::EnumEntities(AngelScript::asIScriptEngine* engine)
{
    for (qo_entity* entity : entities_)
    {
        engine->GCEnumCallback(entity);
    }
    for (qo_entity* entity : pendingEntities_)
    {
        engine->GCEnumCallback(entity);
    }
    for (const auto& [uid, entity] : entitiesByUid_)
    {
        engine->GCEnumCallback(entity);
    }
    if (segments_)
    {
        segments_->EnumEntities(engine);
    }
    for (AngelScript::asIScriptObject* object : prepared_)
    {
        engine->GCEnumCallback(object);
    }
}

SegmentData* qo_scene::PropHome(const qo_prop& prop)
{
    if (!segments_)
    {
        return nullptr;
    }
    // The list at the prop's home that holds it: the block's or the segment's, whichever kind its layer
    // group names first, the other one too in case the group changed since it was stored.
    LevelSegment* block = segments_->Store().FindLevelBlock(prop.home_x, prop.home_y);
    SegmentData* lists[] = {block != nullptr ? &block->Contents() : nullptr,
                            segments_->FindSegment(prop.home_x, prop.home_y)};
    // Layer groups up to 5 are backdrop and look in the block first; group 12, say, looks in the
    // segment first. Both lookups use the stored home, not the current position.
    if (prop.layer_group > kHighestBackdropLayer)
    {
        std::swap(lists[0], lists[1]);
    }
    for (SegmentData* list : lists)
    {
        if (list != nullptr &&
            std::find(list->Props().begin(), list->Props().end(), &prop) != list->Props().end())
        {
            return list;
        }
    }
    return nullptr;
}

void qo_scene::add_prop(qo_prop* prop)
{
    if (prop == nullptr)
    {
        return;
    }
    // Without segments, only the id step below runs.
    if (segments_)
    {
        SegmentData* target = nullptr;
        int32_t homeX = 0;
        int32_t homeY = 0;
        // Backdrop groups are homed by block (kBlockWorldSize), the others by segment of their
        // layer's size.
        if (prop->layer_group <= kHighestBackdropLayer)
        {
            homeX = FloorDiv(TruncateWorld(prop->x), kBlockWorldSize);
            homeY = FloorDiv(TruncateWorld(prop->y), kBlockWorldSize);
            LevelSegment* block = segments_->Store().FindLevelBlock(homeX, homeY);
            target = block != nullptr ? &block->Contents() : nullptr;
        }
        else
        {
            const int32_t size = SegmentWorldSize(prop->layer_group);
            homeX = FloorDiv(TruncateWorld(prop->x), size);
            homeY = FloorDiv(TruncateWorld(prop->y), size);
            target = segments_->FindSegment(homeX, homeY);
        }
        // With no resident target the prop is not stored and its home is left unchanged, though it
        // still gets an id.
        if (target != nullptr)
        {
            // A prop lives in one list: adding it again moves it.
            if (SegmentData* home = PropHome(*prop); home != nullptr && home != target)
            {
                home->RemoveProp(prop);
            }
            if (std::find(target->Props().begin(), target->Props().end(), prop) == target->Props().end())
            {
                target->AddProp(prop);
            }
            prop->home_x = homeX;
            prop->home_y = homeY;
        }
    }
    // An id of 0 means none: with nextPropId 111 the prop gets 111 and the counter becomes 112.
    // Unlike entity uids, an id given by the caller does not move the counter.
    if (prop->id == 0)
    {
        prop->id = nextPropId++;
    }
}

void qo_scene::remove_prop(qo_prop* prop)
{
    if (prop == nullptr)
    {
        return;
    }
    // Found through the stored home; a prop in neither list is left alone, and its home
    // coordinates are not reset.
    if (SegmentData* home = PropHome(*prop))
    {
        home->RemoveProp(prop);
    }
}

void qo_scene::ClearPrepared()
{
    // The old list is released from a local vector, so a script destructor that runs meanwhile and
    // prepares again finds a list of its own; the buffer is kept for the next call.
    std::vector<AngelScript::asIScriptObject*> listed;
    // After these swaps listed holds the old entries and prepared_ holds the spare buffer, which
    // is always empty because listed is cleared before it is kept as the spare.
    listed.swap(prepared_);
    prepared_.swap(preparedSpare_);
    for (AngelScript::asIScriptObject* object : listed)
    {
        object->Release();
    }
    listed.clear();
    // The larger of the two buffers is kept, so a list that once grew to 4096 is not regrown on
    // the next call.
    if (listed.capacity() > preparedSpare_.capacity())
    {
        preparedSpare_.swap(listed);
    }
}

void qo_scene::Prepare(const qo_entity& entity)
{
    AngelScript::asIScriptObject* object = entity.Object();
    // Entities without a script object are skipped, and entries past the capacity are dropped
    // without notice.
    if (object != nullptr && prepared_.size() < kPreparedCapacity)
    {
        object->AddRef();
        prepared_.push_back(object);
    }
}

void qo_scene::PrepareListedAndNearby(bool testPosition)
{
    ClearPrepared();
    for (const qo_entity* entity : entities_)
    {
        if (entity->listed)
        {
            Prepare(*entity);
        }
    }
    if (!segments_)
    {
        return;
    }
    // Trims NearbyInset segments from each edge of the X0..X1, Y0..Y1 window; only entities in the
    // kInSegment state are taken.
    const int32_t inset = segments_->NearbyInset();
    for (int32_t x = segments_->X0() + inset; x <= segments_->X1() - inset; ++x)
    {
        for (int32_t y = segments_->Y0() + inset; y <= segments_->Y1() - inset; ++y)
        {
            const SegmentData* segment = segments_->FindSegment(x, y);
            if (segment == nullptr)
            {
                continue;
            }
            for (const qo_entity* entity : segment->Entities())
            {
                if (entity->GetState() == qo_entity::kInSegment &&
                    (!testPosition ||
                     InsideSquare(entity->X(), entity->Y(), x, y, kSegmentWorldSize, kSegmentMargin)))
                {
                    Prepare(*entity);
                }
            }
        }
    }
}

int32_t qo_scene::prepare_all()
{
    ClearPrepared();
    // Takes every scene-list entity, listed or not, then the kInSegment entities of every ring
    // slot that lie within their segment's grown square.
    for (const qo_entity* entity : entities_)
    {
        Prepare(*entity);
    }
    if (segments_)
    {
        for (int32_t slot = 0; slot < segments_->RingSize() * segments_->RingSize(); ++slot)
        {
            const SegmentData* segment = segments_->RingSlot(slot);
            if (segment == nullptr)
            {
                continue;
            }
            for (const qo_entity* entity : segment->Entities())
            {
                if (entity->GetState() == qo_entity::kInSegment &&
                    InsideSquare(entity->X(), entity->Y(), segment->X(), segment->Y(), kSegmentWorldSize,
                                 kSegmentMargin))
                {
                    Prepare(*entity);
                }
            }
        }
    }
    return int32_t(prepared_.size());
}

int32_t qo_scene::prepare_step()
{
    // The step list tests positions against the segment square; the draw list below does not.
    PrepareListedAndNearby(true);
    return int32_t(prepared_.size());
}

int32_t qo_scene::prepare_draw()
{
    PrepareListedAndNearby(false);
    return int32_t(prepared_.size());
}

int32_t qo_scene::prepare_step_initialise()
{
    // Lists the pending entities not yet initialised, then marks every pending entity initialised,
    // so a second call within the same step returns 0.
    ClearPrepared();
    for (qo_entity* entity : pendingEntities_)
    {
        if (!entity->initialised)
        {
            Prepare(*entity);
        }
    }
    for (qo_entity* entity : pendingEntities_)
    {
        entity->initialised = true;
    }
    return int32_t(prepared_.size());
}

int32_t qo_scene::prepare_step_stream_out()
{
    ClearPrepared();
    if (segments_)
    {
        // Every entity of the segment manager's pending segments is taken whatever its state,
        // followed by the pending removes.
        for (const auto& segment : segments_->Pending())
        {
            for (const qo_entity* entity : segment->Entities())
            {
                Prepare(*entity);
            }
        }
    }
    for (const qo_entity* entity : pendingEntities_)
    {
        if (entity->GetState() == qo_entity::kPendingRemove)
        {
            Prepare(*entity);
        }
    }
    return int32_t(prepared_.size());
}

AngelScript::asIScriptObject* qo_scene::get_prepared_element(int32_t i)
{
    // The extra reference belongs to the caller; the list keeps its own, so the object outlives a
    // later ClearPrepared while the script still holds it.
    if (i < 0 || i >= int32_t(prepared_.size()))
    {
        return nullptr;
    }
    prepared_[size_t(i)]->AddRef();
    return prepared_[size_t(i)];
}
