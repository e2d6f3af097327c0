#pragma once

#include <angelscript.h>

#include <cstdint>
#include <vector>

class qo_prop;

// The scene's answer to its last collision query: up to 4096 entries, each an entity's script object
// (kind 4) or a prop (kind 5). Props are held with a reference until the next query, so a prop removed
// from its segment meanwhile is still a valid answer; entities are watched through their weak-reference
// flags and read as null once gone.
class CollisionResultList
{
public:
    static constexpr size_t kCapacity = 4096;
    static constexpr uint32_t kEntity = 4;
    static constexpr uint32_t kProp = 5;

    CollisionResultList() { entries_.reserve(kCapacity); }
    ~CollisionResultList() { Clear(); }
    CollisionResultList(const CollisionResultList&) = delete;
    CollisionResultList& operator=(const CollisionResultList&) = delete;

    void Clear();
    bool Full() const { return entries_.size() >= kCapacity; }
    int32_t Count() const { return int32_t(entries_.size()); }
    // Each ignored when the list is full.
    void AddEntity(AngelScript::asIScriptObject* object);
    void AddProp(qo_prop* prop);

    // Entry i with one reference for the caller: null when i is out of range or the entity is gone; an
    // entry of the other kind logs the mismatch and yields null.
    AngelScript::asIScriptObject* Entity(int32_t i) const;
    qo_prop* Prop(int32_t i) const;

private:
    struct Entry
    {
        void* object;
        uint32_t kind;
        AngelScript::asILockableSharedBool* gone;
    };
    // The entry i of that kind, or null (logged when the kind differs).
    const Entry* Find(int32_t i, uint32_t kind) const;

    std::vector<Entry> entries_;
};
