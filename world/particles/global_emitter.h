#pragma once

#include "world/particles/particle_type.h"
#include "world/particles/script_ref.h"

#include <cstdint>
#include <string>
#include <vector>

// One particle type that an emitter kind spawns, with how many, which way and how fast.
struct EmitterTypeEntry
{
    // Held, so replacing the type in the engine's map leaves the entry working; empty when the emitter
    // file named a type that was not loaded (the entry then spawns nothing but keeps its id for saving).
    ScriptRef<qo_particle_type> type;
    uint32_t typeId = 0;
    float density = 10.0f;
    float density_add = 0.0001f;
    float direction = 0.0f; // degrees clockwise from up
    float direction_add = 0.0f;
    float speed = 5.0f;
    float speed_add = 5.0f;

    uint32_t TypeId() const { return type ? type->id : typeId; }
};

// A kind of emitter: the particle types it spawns, whether it spawns once (a burst) and its sound.
// Reference counted; the engine's maps hold one reference each.
class qo_global_emitter
{
public:
    qo_global_emitter(uint32_t emitterId, std::string emitterName)
        : id(emitterId), name(std::move(emitterName))
    {
    }
    qo_global_emitter(const qo_global_emitter&) = delete;
    qo_global_emitter& operator=(const qo_global_emitter&) = delete;

    void AddRef() { ++refCount_; }
    void Release()
    {
        if (--refCount_ == 0)
            delete this;
    }

    // Script methods; entry indices are checked by the bindings.
    uint32_t get_emitter_count() const { return static_cast<uint32_t>(entries.size()); }
    // Takes the script's handle and releases it.
    void add_particle_type(qo_particle_type* type)
    {
        if (type == nullptr)
            return;
        EmitterTypeEntry entry;
        entry.type = ScriptRef<qo_particle_type>::Adopt(type);
        entries.push_back(std::move(entry));
    }
    void remove_at(uint32_t index)
    {
        if (index < entries.size())
            entries.erase(entries.begin() + index);
    }
    // With a reference added; null for an entry without a type.
    qo_particle_type* get_particle_type_at(uint32_t index) const
    {
        return index < entries.size() ? entries[index].type.Share() : nullptr;
    }

    uint32_t id;
    std::string name;
    std::vector<EmitterTypeEntry> entries;
    bool burst = false;
    bool hasSound = false;
    std::string soundName;

private:
    ~qo_global_emitter() = default;
    uint32_t refCount_ = 1;
};
