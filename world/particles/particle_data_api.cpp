/*
 * Binds particle types and global emitters to AngelScript. RegisterParticleTypeProperties exposes
 * the type's plain fields to scripts by byte offset. RegisterParticleDataMethods registers
 * reference counting and the methods for both classes. Script access by index goes through the
 * wrappers in the anonymous namespace: each checks the index with ScriptIndexInRange against the
 * live count before touching the sprite list or the entries, and otherwise does nothing or returns
 * an empty string, null or 0. Both functions name script types, so they must run after those types
 * are declared with the engine.
 */
#include "core/script_binding.h"
#include "world/particles/global_emitter.h"
#include "world/particles/particle_api_parts.h"
#include "world/particles/particle_type.h"
#include "world/particles/script_index.h"

#include <cstddef>
#include <string>
#include <type_traits>

using namespace AngelScript;

namespace
{
// Bound with asCALL_CDECL_OBJFIRST, so the script object arrives as the first argument. An index
// that ScriptIndexInRange rejects is ignored instead of being passed to remove_sprite_at.
void RemoveSpriteAt(qo_particle_type* type, uint32_t index)
{
    if (ScriptIndexInRange(index, type->get_sprite_count()))
        type->remove_sprite_at(index);
}

std::string GetSpriteNameAt(qo_particle_type* type, uint32_t index)
{
    // A rejected index yields an empty string, so get_sprite_name_at is only ever called with an
    // index that passed the check.
    return ScriptIndexInRange(index, type->get_sprite_count()) ? type->get_sprite_name_at(index)
                                                               : std::string();
}

void RemoveEntryAt(qo_global_emitter* emitter, uint32_t index)
{
    // Same guard for emitter entries: a rejected index leaves the entry list unchanged.
    if (ScriptIndexInRange(index, emitter->get_emitter_count()))
        emitter->remove_at(index);
}

qo_particle_type* GetEntryTypeAt(qo_global_emitter* emitter, uint32_t index)
{
    // The script declaration returns a handle (qo_particle_type@), so for a rejected index the
    // null reaches the script as a null handle.
    return ScriptIndexInRange(index, emitter->get_emitter_count()) ? emitter->get_particle_type_at(index)
                                                                   : nullptr;
}

// One instantiation per float member of EmitterTypeEntry through a pointer-to-member, so six
// getters share one body. For example, GetEntryField<&EmitterTypeEntry::speed>(e, 2) reads
// e->entries[2].speed, and an index the check rejects returns 0.0f.
template <float EmitterTypeEntry::*Field> float GetEntryField(qo_global_emitter* emitter, uint32_t index)
{
    return ScriptIndexInRange(index, emitter->get_emitter_count()) ? emitter->entries[index].*Field : 0.0f;
}

// The setter counterpart of GetEntryField; a write to a rejected index is dropped without any
// report to the script.
template <float EmitterTypeEntry::*Field>
void SetEntryField(qo_global_emitter* emitter, uint32_t index, float value)
{
    if (ScriptIndexInRange(index, emitter->get_emitter_count()))
        emitter->entries[index].*Field = value;
}

// These four wrap plain data members, which cannot be bound as methods, so that scripts can use
// them as get_/set_ property accessors.
uint32_t GetId(qo_global_emitter* emitter)
{
    return emitter->id;
}
std::string GetName(qo_global_emitter* emitter)
{
    return emitter->name;
}
bool GetBurst(qo_global_emitter* emitter)
{
    return emitter->burst;
}
void SetBurst(qo_global_emitter* emitter, bool burst)
{
    emitter->burst = burst;
}
} // namespace

void RegisterParticleTypeProperties(asIScriptEngine* engine)
{
    // offsetof is only conditionally supported on classes that are not standard layout. This
    // assertion stops the build if qo_particle_type stops being standard layout, instead of
    // letting the offsets below go wrong.
    static_assert(std::is_standard_layout_v<qo_particle_type>, "properties are registered by offset");
    using T = qo_particle_type;
    // Each script type must match the C++ field exactly (float, bool, uint for a uint32_t),
    // because scripts read and write the bytes at that offset directly.
    const ScriptProperty properties[] = {
        {"float life", offsetof(T, life)},
        {"float life_add", offsetof(T, life_add)},
        {"float frame", offsetof(T, frame)},
        {"float frame_add", offsetof(T, frame_add)},
        {"float frame_speed", offsetof(T, frame_speed)},
        {"float frame_speed_add", offsetof(T, frame_speed_add)},
        {"bool loop_animation", offsetof(T, loop_animation)},
        {"float rotation", offsetof(T, rotation)},
        {"float rotation_add", offsetof(T, rotation_add)},
        {"float rotation_speed", offsetof(T, rotation_speed)},
        {"float rotation_speed_add", offsetof(T, rotation_speed_add)},
        {"float scale", offsetof(T, scale)},
        {"float scale_add", offsetof(T, scale_add)},
        {"float x_scale", offsetof(T, x_scale)},
        {"float x_scale_add", offsetof(T, x_scale_add)},
        {"float y_scale", offsetof(T, y_scale)},
        {"float y_scale_add", offsetof(T, y_scale_add)},
        {"float x_scale_end", offsetof(T, x_scale_end)},
        {"float x_scale_end_add", offsetof(T, x_scale_end_add)},
        {"float y_scale_end", offsetof(T, y_scale_end)},
        {"float y_scale_end_add", offsetof(T, y_scale_end_add)},
        {"float x_friction", offsetof(T, x_friction)},
        {"float y_friction", offsetof(T, y_friction)},
        {"float wind_scale", offsetof(T, wind_scale)},
        {"float wind_scale_add", offsetof(T, wind_scale_add)},
        {"float gravity", offsetof(T, gravity)},
        {"float gravity_direction", offsetof(T, gravity_direction)},
        {"bool flip_x", offsetof(T, flip_x)},
        {"bool flip_y", offsetof(T, flip_y)},
        {"bool collision_tile", offsetof(T, collision_tile)},
        {"uint tile_emitter", offsetof(T, tile_emitter)},
        {"uint hitable_emitter", offsetof(T, hitable_emitter)},
        {"uint hitbox_emitter", offsetof(T, hitbox_emitter)},
    };
    RegisterProperties(engine, "qo_particle_type", properties);
}

void RegisterParticleDataMethods(asIScriptEngine* engine)
{
    const char* type = "qo_particle_type";
    RegisterRefCounting<qo_particle_type>(engine, type);
    RegisterMethods(
        engine, type,
        {
            {"uint get_sprite_count() property", asMETHOD(qo_particle_type, get_sprite_count)},
            {"void add_sprite(const string &in)", asMETHOD(qo_particle_type, add_sprite)},
            {"void remove_sprite_at(uint)", asFUNCTION(RemoveSpriteAt), asCALL_CDECL_OBJFIRST},
            {"string get_sprite_name_at(uint) property", asFUNCTION(GetSpriteNameAt), asCALL_CDECL_OBJFIRST},
        });

    // The same name pointer is reused for the second class; everything from here on registers
    // against qo_global_emitter.
    type = "qo_global_emitter";
    RegisterRefCounting<qo_global_emitter>(engine, type);
    using Entry = EmitterTypeEntry;
    // Every wrapper below takes the emitter as its first argument, so one calling-convention
    // constant serves all of them.
    constexpr asDWORD kObjFirst = asCALL_CDECL_OBJFIRST;
    // An accessor that takes a uint and carries the property keyword becomes an indexed property
    // in scripts. For example, e.density[1] = 0.5 calls SetEntryField<&Entry::density>(e, 1, 0.5),
    // and reading e.speed[7] with fewer entries gives 0.
    RegisterMethods(
        engine, type,
        {
            {"uint get_id() property", asFUNCTION(GetId), kObjFirst},
            {"string get_name() property", asFUNCTION(GetName), kObjFirst},
            {"bool get_burst() property", asFUNCTION(GetBurst), kObjFirst},
            {"void set_burst(bool) property", asFUNCTION(SetBurst), kObjFirst},
            {"uint get_emitter_count() property", asMETHOD(qo_global_emitter, get_emitter_count)},
            {"void add_particle_type(qo_particle_type@)", asMETHOD(qo_global_emitter, add_particle_type)},
            {"void remove_at(uint)", asFUNCTION(RemoveEntryAt), kObjFirst},
            {"qo_particle_type@ get_particle_type_at(uint) property", asFUNCTION(GetEntryTypeAt), kObjFirst},
            {"float get_density(uint) property", asFUNCTION(GetEntryField<&Entry::density>), kObjFirst},
            {"float get_density_add(uint) property", asFUNCTION(GetEntryField<&Entry::density_add>),
             kObjFirst},
            {"float get_direction(uint) property", asFUNCTION(GetEntryField<&Entry::direction>), kObjFirst},
            {"float get_direction_add(uint) property", asFUNCTION(GetEntryField<&Entry::direction_add>),
             kObjFirst},
            {"float get_speed(uint) property", asFUNCTION(GetEntryField<&Entry::speed>), kObjFirst},
            {"float get_speed_add(uint) property", asFUNCTION(GetEntryField<&Entry::speed_add>), kObjFirst},
            {"void set_density(uint, float) property", asFUNCTION(SetEntryField<&Entry::density>), kObjFirst},
            {"void set_density_add(uint, float) property", asFUNCTION(SetEntryField<&Entry::density_add>),
             kObjFirst},
            {"void set_direction(uint, float) property", asFUNCTION(SetEntryField<&Entry::direction>),
             kObjFirst},
            {"void set_direction_add(uint, float) property", asFUNCTION(SetEntryField<&Entry::direction_add>),
             kObjFirst},
            {"void set_speed(uint, float) property", asFUNCTION(SetEntryField<&Entry::speed>), kObjFirst},
            {"void set_speed_add(uint, float) property", asFUNCTION(SetEntryField<&Entry::speed_add>),
             kObjFirst},
        });
}
