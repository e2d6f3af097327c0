/*
 * Holds the answers to the scene's last query until the next Clear. Props are held with a strong
 * reference. Entities are held only through their AngelScript weak-reference flag, which the list
 * keeps alive. Entity and Prop check the index and kind and hand out a new reference. The
 * destructor clears too, so no reference outlives the list.
 */
#include "world/collision/collision_results.h"

#include "core/debug_stream.h"
#include "world/props/prop.h"

using namespace AngelScript;

void CollisionResultList::Clear()
{
    for (const Entry& entry : entries_)
    {
        // The kind decides what was referenced: the prop itself, or for an entity only its
        // weak-reference flag.
        if (entry.kind == kProp)
        {
            static_cast<qo_prop*>(entry.object)->Release();
        }
        else if (entry.gone != nullptr)
        {
            entry.gone->Release();
        }
    }
    entries_.clear();
}

void CollisionResultList::AddEntity(asIScriptObject* object)
{
    if (Full() || object == nullptr)
    {
        return;
    }
    asILockableSharedBool* gone = object->GetWeakRefFlag();
    // An object without a flag could not be checked for life later, so it is not recorded.
    if (gone == nullptr)
    {
        return;
    }
    // Holding the flag keeps it readable after the object is destroyed, so Entity can see that it
    // is gone.
    gone->AddRef();
    entries_.push_back({object, kEntity, gone});
}

void CollisionResultList::AddProp(qo_prop* prop)
{
    if (Full() || prop == nullptr)
    {
        return;
    }
    prop->AddRef();
    entries_.push_back({prop, kProp, nullptr});
}

const CollisionResultList::Entry* CollisionResultList::Find(int32_t i, uint32_t kind) const
{
    if (i < 0 || i >= Count())
    {
        return nullptr;
    }
    const Entry& entry = entries_[size_t(i)];
    if (entry.kind != kind)
    {
        debugStream << "PROP COLLISION IS NOT CORRECT TYPE!!!!!!!!!!\n";
        return nullptr;
    }
    return &entry;
}

asIScriptObject* CollisionResultList::Entity(int32_t i) const
{
    const Entry* entry = Find(i, kEntity);
    // A set flag means the script object has been destroyed, so its pointer must not be used.
    if (entry == nullptr || entry->gone->Get())
    {
        return nullptr;
    }
    auto* object = static_cast<asIScriptObject*>(entry->object);
    // The returned handle carries the caller's reference, as AngelScript expects of a native
    // returning a handle.
    object->AddRef();
    return object;
}

qo_prop* CollisionResultList::Prop(int32_t i) const
{
    const Entry* entry = Find(i, kProp);
    if (entry == nullptr)
    {
        return nullptr;
    }
    auto* prop = static_cast<qo_prop*>(entry->object);
    prop->AddRef();
    return prop;
}
