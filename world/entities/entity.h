#pragma once

#include "core/collected_ref_count.h"

#include <angelscript.h>

#include <cstdint>

class qo_scene;
class SegmentData;

// The engine's handle on one script entity (a script object implementing entity_base): what the scene
// needs to hold it, stream it with its segment, find it by uid and list it for the scripts. Garbage
// collected (bit 31 of the count word is the collector's flag); the record comes from the memory pool.
//
// The entity holds one reference to its script object, whose property 0 holds the entity in turn; the
// collector breaks that cycle.
class qo_entity
{
public:
    enum State : uint32_t
    {
        kFree = 0,
        kInSegment = 1,
        kPendingAdd = 2,
        kPendingRemove = 3,
    };

    // Script properties 2 to 8 that the engine reads and writes: x, y, rotation, layer, two directions
    // and a flag.
    static constexpr uint32_t kFirstBound = 2;
    static constexpr uint32_t kBoundCount = 7;

    // Null, with `error` set, when the object's class does not have the shape of an entity class: property
    // 0 a qo_entity handle, properties 2 and 3 floats, properties 4 to 8 (where declared) numbers or bools.
    // Otherwise a new entity holding a reference to `object`, announced to the collector when `type` is
    // given, with one reference for the caller.
    static qo_entity* Create(AngelScript::asIScriptObject* object, AngelScript::asIScriptEngine* engine,
                             AngelScript::asITypeInfo* type, const char*& error);

    // Whether `type` may wrap an entity: the class implements entity_base and its property 0 is of
    // `entityHandleTypeId`; null `error` when it may.
    static const char* CheckClass(const AngelScript::asITypeInfo* type, int entityHandleTypeId);

    qo_entity(const qo_entity&) = delete;
    qo_entity& operator=(const qo_entity&) = delete;

    // Garbage-collector behaviours.
    void AddRef() { refs_.AddRef(); }
    void Release();
    int GetRefCount() const { return refs_.Count(); }
    void SetGCFlag() { refs_.SetGCFlag(); }
    bool GetGCFlag() const { return refs_.GCFlag(); }
    void EnumReferences(AngelScript::asIScriptEngine* engine);
    void ReleaseAllReferences(AngelScript::asIScriptEngine* engine);

    // Where the entity stands; only these change it. Streaming and the scene's adds and removes queue it,
    // the scene's pending step settles it, and a segment it leaves frees it.
    uint32_t GetState() const { return state_; }
    void QueueForSegment() { state_ = kPendingAdd; }
    void QueueForRemoval() { state_ = kPendingRemove; }
    void SettleInSegment() { state_ = kInSegment; }
    void Free() { state_ = kFree; }

    uint32_t get_uid() const { return uid; }
    int32_t get_index() const { return index; }
    void set_stream_step(bool value) { streamStep = value; }
    void set_stream_out(bool value) { streamOut = value; }
    void set_stream_persist(bool value) { streamPersist = value; }

    // The script object, or null once the collector took it.
    AngelScript::asIScriptObject* Object() const { return object_; }
    // The script object's x and y (0 once it is gone).
    float X() const { return bound_[0] != nullptr ? *static_cast<const float*>(bound_[0]) : 0.0f; }
    float Y() const { return bound_[1] != nullptr ? *static_cast<const float*>(bound_[1]) : 0.0f; }

    uint32_t uid = 0;
    // The scene whose entity list holds the entity, and the segment whose list holds it.
    qo_scene* scene = nullptr;
    SegmentData* segment = nullptr;
    int32_t index = -1;
    // Taken into prepare_step and prepare_draw from the scene's entity list.
    bool listed = false;
    // Cleared for entities added by streaming until prepare_step_initialise has listed them.
    bool initialised = true;
    bool streamStep = false;
    bool streamOut = false;
    bool streamPersist = false;

private:
    qo_entity() = default;
    ~qo_entity() = default;

    CollectedRefCount refs_;
    uint32_t state_ = kFree;
    // Addresses of the script object's properties 2 to 8 (null where the class declares fewer); the first
    // two are the floats x and y.
    void* bound_[kBoundCount] = {};
    AngelScript::asIScriptObject* object_ = nullptr;
    AngelScript::asIScriptEngine* engine_ = nullptr;
};
