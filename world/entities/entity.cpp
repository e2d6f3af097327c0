/*
 * Builds and tears down the engine-side record for one script entity. CheckClass checks the script
 * class's property layout. Create runs that check, takes memory from the pool, announces the
 * record to the garbage collector and caches the addresses of properties 2 to 8, so X and Y read
 * the script's floats directly. Release, EnumReferences and ReleaseAllReferences are the collector
 * behaviours: the record keeps one reference to its script object, which points back at it, and
 * the collector has to break that cycle before either can be freed.
 */
#include "world/entities/entity.h"

#include "core/memory_pool.h"

#include <new>

using namespace AngelScript;

namespace
{
bool IsNumber(int typeId)
{
    // AngelScript's primitive type ids run contiguously from bool to double, so this accepts bool,
    // every integer width and both floats.
    return typeId >= asTYPEID_BOOL && typeId <= asTYPEID_DOUBLE;
}
} // namespace

const char* qo_entity::CheckClass(const asITypeInfo* type, int entityHandleTypeId)
{
    if (type == nullptr || (type->GetFlags() & asOBJ_SCRIPT_OBJECT) == 0)
    {
        return "An entity must be a script object";
    }
    const asITypeInfo* base = type->GetEngine()->GetTypeInfoByName("entity_base");
    if (base == nullptr || !type->Implements(base))
    {
        return "An entity class must implement entity_base";
    }
    int typeId = 0;
    if (type->GetPropertyCount() == 0 || type->GetProperty(0, nullptr, &typeId) < 0 ||
        typeId != entityHandleTypeId)
    {
        return "An entity class must hold its qo_entity@ in its first property";
    }
    for (asUINT i = kFirstBound; i < kFirstBound + 2; ++i)
    {
        if (i >= type->GetPropertyCount() || type->GetProperty(i, nullptr, &typeId) < 0 ||
            typeId != asTYPEID_FLOAT)
        {
            return "An entity class must declare float x and y as its third and fourth properties";
        }
    }
    // Stops at the declared property count, so a class may end right after y; only the extras it
    // declares are checked.
    for (asUINT i = kFirstBound + 2; i < kFirstBound + kBoundCount && i < type->GetPropertyCount(); ++i)
    {
        if (type->GetProperty(i, nullptr, &typeId) < 0 || !IsNumber(typeId))
        {
            return "An entity class's fifth to ninth properties must be numbers or bools";
        }
    }
    return nullptr;
}

qo_entity* qo_entity::Create(asIScriptObject* object, asIScriptEngine* engine, asITypeInfo* type,
                             const char*& error)
{
    error = nullptr;
    if (object == nullptr)
    {
        error = "An entity needs a script object";
        return nullptr;
    }
    // Property 0 must be a handle to qo_entity: the given type's id with the handle bit set, or
    // the engine's lookup when no type is given, or -1 when neither is.
    const int handleTypeId = type != nullptr     ? int(type->GetTypeId()) | asTYPEID_OBJHANDLE
                             : engine != nullptr ? engine->GetTypeIdByDecl("qo_entity@")
                                                 : -1;
    error = CheckClass(object->GetObjectType(), handleTypeId);
    if (error != nullptr)
    {
        return nullptr;
    }
    void* memory = PoolAlloc(sizeof(qo_entity));
    if (memory == nullptr)
    {
        error = "Out of memory";
        return nullptr;
    }
    auto* entity = new (memory) qo_entity;
    entity->engine_ = engine;
    if (engine != nullptr && type != nullptr)
    {
        engine->NotifyGarbageCollectorOfNewObject(entity, type);
    }
    // This is the entity's own reference to the object, and only ReleaseAllReferences drops it.
    object->AddRef();
    entity->object_ = object;
    for (asUINT i = 0; i < kBoundCount && kFirstBound + i < object->GetPropertyCount(); ++i)
    {
        // The addresses stay valid while the entity holds its reference to the object.
        entity->bound_[i] = object->GetAddressOfProperty(kFirstBound + i);
    }
    return entity;
}

void qo_entity::Release()
{
    if (refs_.Release())
    {
        // Drops the object reference and the bound addresses before the record is destroyed in
        // place and its pool memory is returned.
        ReleaseAllReferences(engine_);
        this->~qo_entity();
        PoolFree(this);
    }
}

void qo_entity::EnumReferences(asIScriptEngine* engine)
{
    if (object_ != nullptr && engine != nullptr)
    {
        engine->GCEnumCallback(object_);
    }
}

void qo_entity::ReleaseAllReferences(asIScriptEngine*)
{
    for (void*& address : bound_)
    {
        // Cleared first because they point into the script object, which the release below may
        // free; after this, X and Y read 0.
        address = nullptr;
    }
    if (asIScriptObject* object = object_)
    {
        // Nulled before Release, so anything the object's destruction triggers on this entity
        // finds no reference left to drop a second time.
        object_ = nullptr;
        object->Release();
    }
}
