/*
 * Reads and writes the particle type table and the global emitter table as bit-packed data files,
 * through OpenDataFile and SaveDataFile. Loading first parses the whole file into LoadedType or
 * LoadedEmitter records and changes the engine only if the stream never failed, so a truncated or
 * corrupt file leaves the existing types and emitters as they were. Every count read from a file
 * is checked against the bits left before any vector is sized. Emitter entries look up particle
 * types by id, so types must already be loaded for entries to find them. Saving walks the maps in
 * id order, and a name or list too long for its length field fails the whole file.
 */
#include "core/data_file.h"
#include "core/debug_stream.h"
#include "world/particles/particle_engine.h"
#include "world/particles/particle_sprites.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

namespace
{
constexpr const char* kParticleMagic = "VX_PRT";
// Saving always writes this version; loading also accepts the older one.
constexpr uint16_t kParticleVersion = 11112;
// The first version, before wind_scale_add was stored.
constexpr uint16_t kParticleVersionNoWindSpread = 11111;
constexpr const char* kEmitterMagic = "VX_EMT";
constexpr uint16_t kEmitterVersion = 1;
// Header and count.
constexpr uint32_t kListHeaderBytes = kFileHeaderBytes + 4;

const DataFileMessages kParticleMessages{"Could not open particle data!\n", "Particle data invalid!\n",
                                         "Particle data out of date!.\n", "Error writing particle data!\n"};
const DataFileMessages kEmitterMessages{"Could not open emitter data!\n", "Emitter data invalid!\n",
                                        "Emitter data out of date!.\n", "Error writing emitter data!\n"};

// Every float is stored as 16.16 fixed point, which takes 32 bits.
constexpr uint32_t kFixedBits = 32;
constexpr uint32_t kMaxShortName = 255;     // 8-bit length
constexpr uint32_t kMaxListEntries = 65535; // 16-bit count

// The stored float properties of a type in file order; wind_scale_add is the one a version-11111 file
// lacks.
constexpr size_t kTypeFloats = 26;
// Must match wind_scale_add's position in TypeFloats below: it is the 24th pointer, at index 23.
constexpr size_t kWindScaleAdd = 23;
// Load and save both walk this one list of pointers, so they keep the same field order; reordering
// the list changes the file format.
std::array<float*, kTypeFloats> TypeFloats(qo_particle_type& t)
{
    return {&t.life,           &t.life_add,           &t.frame,       &t.frame_add,
            &t.frame_speed,    &t.frame_speed_add,    &t.rotation,    &t.rotation_add,
            &t.rotation_speed, &t.rotation_speed_add, &t.scale,       &t.scale_add,
            &t.x_scale,        &t.x_scale_add,        &t.y_scale,     &t.y_scale_add,
            &t.x_scale_end,    &t.x_scale_end_add,    &t.y_scale_end, &t.y_scale_end_add,
            &t.x_friction,     &t.y_friction,         &t.wind_scale,  &t.wind_scale_add,
            &t.gravity,        &t.gravity_direction};
}

constexpr size_t kEntryFloats = 6;
std::array<float*, kEntryFloats> EntryFloats(EmitterTypeEntry& e)
{
    return {&e.density, &e.density_add, &e.direction, &e.direction_add, &e.speed, &e.speed_add};
}

// A type as read, applied only once the whole file has read cleanly.
struct LoadedType
{
    uint32_t id = 0;
    // Flags in file order: loop_animation, flip_x, flip_y, collision_tile. The emitters that
    // follow are the tile, hitable and hitbox emitter ids.
    bool flags[4] = {};
    uint32_t emitters[3] = {};
    std::array<float, kTypeFloats> values{};
    std::vector<std::string> spriteNames;
};

struct LoadedEmitter
{
    std::string name;
    uint32_t id = 0;
    bool burst = false;
    std::vector<std::pair<uint32_t, std::array<float, kEntryFloats>>> entries;
};

std::string ReadShortName(qoBitStream& stream)
{
    // An 8-bit length followed by that many 6-bit characters.
    return stream.ReadString6(static_cast<int>(stream.ReadU8()));
}

// The stream folds characters outside the 6-bit alphabet into codes, as the formats expect ("no name" is
// stored as "no_name"). Only a name its 8-bit length cannot hold fails the file, and the log names it.
void WriteShortName(qoBitStream& stream, const std::string& name, const std::string& owner)
{
    if (name.size() > kMaxShortName)
    {
        // Only the first overlong name is logged; later ones find the stream already failed.
        if (!stream.Failed())
            debugStream << owner << " has a name of " << static_cast<uint32_t>(name.size())
                        << " characters, more than " << kMaxShortName << " can be saved: " << name << "\n";
        stream.SetFailed();
        return;
    }
    stream.WriteUInt(name.size(), 8);
    stream.WriteString6(name);
}

// A count read from a file must fit the bits left, each item taking at least `minBits`.
bool CountFits(const qoBitStream& stream, uint32_t count, uint64_t minBits)
{
    // The multiplication is done in 64 bits so that a huge count cannot wrap. For example, a count
    // of 4294967295 at 8 bits each far exceeds any file and fails.
    return uint64_t{count} * minBits <= stream.BitsLeft();
}
} // namespace

void qo_particle_engine::load_particles()
{
    std::vector<uint8_t> bytes;
    qoBitStream stream;
    uint16_t version = 0;
    // The predicate accepts any version from 11111 up; every version above 11111 is read as having
    // wind_scale_add.
    if (!OpenDataFile(
            kParticlePath, kParticleMagic, kParticleMessages,
            [](uint16_t v) { return v >= kParticleVersionNoWindSpread; }, kListHeaderBytes, bytes, stream,
            version))
    {
        return;
    }
    const bool hasWindSpread = version > kParticleVersionNoWindSpread;
    const uint32_t count = stream.ReadU32();
    // The smallest possible type record, with zero sprites: 32-bit id, 4 flag bits, three 32-bit
    // emitter ids, 25 fixed values (the optional value is left out so that old files pass) and a
    // 16-bit sprite count. That totals 32+4+96+800+16 = 948 bits.
    const uint64_t minTypeBits = 32 + 4 + 3 * 32 + (kTypeFloats - 1) * kFixedBits + 16;
    if (!CountFits(stream, count, minTypeBits))
    {
        debugStream << kParticleMessages.invalid;
        return;
    }
    // Sized from the checked count, so a bogus count cannot ask for more records than the file
    // could hold.
    std::vector<LoadedType> loaded(count);
    for (LoadedType& type : loaded)
    {
        type.id = stream.ReadU32();
        for (bool& flag : type.flags)
            flag = stream.ReadBool();
        for (uint32_t& emitter : type.emitters)
            emitter = stream.ReadU32();
        for (size_t i = 0; i < kTypeFloats; ++i)
        {
            // An 11111 file has no wind_scale_add, so it is not read, which keeps the reader
            // aligned with the older layout.
            if (i != kWindScaleAdd || hasWindSpread)
                type.values[i] = stream.ReadFixed(16, 16);
        }
        const uint32_t sprites = stream.ReadU16();
        // Each sprite name takes at least its 8-bit length.
        if (!CountFits(stream, sprites, 8))
        {
            // Breaking out skips the remaining records, and the failed stream then rejects the
            // whole file below.
            stream.SetFailed();
            break;
        }
        type.spriteNames.resize(sprites);
        for (std::string& name : type.spriteNames)
            name = ReadShortName(stream);
        if (stream.Failed())
            break;
    }
    if (stream.Failed())
    {
        debugStream << kParticleMessages.invalid;
        return;
    }

    for (const LoadedType& source : loaded)
    {
        // A loaded id replaces any type with that id, including the default type 0 if the file
        // contains it.
        auto type = ScriptRef<qo_particle_type>::Adopt(add_particle_type_id(source.id));
        type->loop_animation = source.flags[0];
        type->flip_x = source.flags[1];
        type->flip_y = source.flags[2];
        type->collision_tile = source.flags[3];
        type->tile_emitter = source.emitters[0];
        type->hitable_emitter = source.emitters[1];
        type->hitbox_emitter = source.emitters[2];
        const auto values = TypeFloats(*type);
        for (size_t i = 0; i < kTypeFloats; ++i)
        {
            // For an old file, wind_scale_add keeps the value the new type was constructed with.
            if (i != kWindScaleAdd || hasWindSpread)
                *values[i] = source.values[i];
        }
        // Names the loaded sprite sets lack are dropped.
        for (const std::string& name : source.spriteNames)
        {
            // A zero result counts as not found.
            if (const uint32_t sprite = sprites_->FindQuietly(name); sprite != 0)
                type->spriteList.push_back(sprite);
        }
    }
}

void qo_particle_engine::save_particles() const
{
    SaveDataFile(
        kParticlePath, kParticleMessages,
        [this](qoBitStream& stream, uint32_t size)
        {
            WriteFileHeader(stream, kParticleMagic, kParticleVersion, size);
            stream.WriteUInt(types_.size(), 32);
            // Types go out in ascending id order, because types_ is a std::map.
            for (const auto& [id, type] : types_)
            {
                stream.WriteUInt(id, 32);
                for (bool flag : {type->loop_animation, type->flip_x, type->flip_y, type->collision_tile})
                    stream.WriteUInt(flag ? 1 : 0, 1);
                for (uint32_t emitter : {type->tile_emitter, type->hitable_emitter, type->hitbox_emitter})
                    stream.WriteUInt(emitter, 32);
                // All 26 values are written, including wind_scale_add, matching kParticleVersion
                // in the header.
                for (const float* value : TypeFloats(*type))
                    stream.WriteFixed(*value, 16, 16);
                // The 16-bit count cannot hold more entries, so the stream is failed and writing
                // stops instead of storing a truncated count.
                if (type->spriteList.size() > kMaxListEntries)
                {
                    stream.SetFailed();
                    return;
                }
                stream.WriteUInt(type->spriteList.size(), 16);
                for (uint32_t sprite : type->spriteList)
                    WriteShortName(stream, sprites_->Name(sprite),
                                   "A sprite of particle type " + std::to_string(id));
            }
        });
}

void qo_particle_engine::load_emitters()
{
    std::vector<uint8_t> bytes;
    qoBitStream stream;
    uint16_t version = 0;
    if (!OpenDataFile(
            kEmitterPath, kEmitterMagic, kEmitterMessages, [](uint16_t v) { return v == kEmitterVersion; },
            kListHeaderBytes, bytes, stream, version))
    {
        return;
    }
    const uint32_t count = stream.ReadU32();
    // The smallest emitter record: an 8-bit name length (for an empty name), a 32-bit id, the
    // burst bit and a 16-bit entry count, 57 bits in all.
    if (!CountFits(stream, count, 8 + 32 + 1 + 16))
    {
        debugStream << kEmitterMessages.invalid;
        return;
    }
    std::vector<LoadedEmitter> loaded(count);
    for (LoadedEmitter& emitter : loaded)
    {
        emitter.name = ReadShortName(stream);
        emitter.id = stream.ReadU32();
        emitter.burst = stream.ReadBool();
        const uint32_t entries = stream.ReadU16();
        // Each entry is a 32-bit type id plus six 16.16 values: 32+192 = 224 bits.
        if (!CountFits(stream, entries, 32 + kEntryFloats * kFixedBits))
        {
            stream.SetFailed();
            break;
        }
        emitter.entries.resize(entries);
        for (auto& [typeId, values] : emitter.entries)
        {
            typeId = stream.ReadU32();
            for (float& value : values)
                value = stream.ReadFixed(16, 16);
        }
        if (stream.Failed())
            break;
    }
    if (stream.Failed())
    {
        debugStream << kEmitterMessages.invalid;
        return;
    }

    for (const LoadedEmitter& source : loaded)
    {
        // The same id replaces an earlier emitter, and the name map then points to the new emitter
        // too.
        auto emitter = ScriptRef<qo_global_emitter>::Adopt(add_global_emitter_id(source.name, source.id));
        emitter->burst = source.burst;
        for (const auto& [typeId, values] : source.entries)
        {
            EmitterTypeEntry entry;
            entry.typeId = typeId;
            // Null when no type has that id; typeId keeps the id either way.
            entry.type = ScriptRef<qo_particle_type>::Adopt(get_particle_type(typeId));
            const auto fields = EntryFloats(entry);
            for (size_t i = 0; i < kEntryFloats; ++i)
                *fields[i] = values[i];
            emitter->entries.push_back(std::move(entry));
        }
    }
    // Whatever the file held, afterwards the three sparks emitters exist and carry their sound.
    MergeSparksEmitters();
}

void qo_particle_engine::save_emitters() const
{
    SaveDataFile(kEmitterPath, kEmitterMessages,
                 [this](qoBitStream& stream, uint32_t size)
                 {
                     WriteFileHeader(stream, kEmitterMagic, kEmitterVersion, size);
                     stream.WriteUInt(emitters_.size(), 32);
                     for (const auto& [id, emitter] : emitters_)
                     {
                         WriteShortName(stream, emitter->name, "Emitter " + std::to_string(id));
                         stream.WriteUInt(id, 32);
                         stream.WriteUInt(emitter->burst ? 1 : 0, 1);
                         // The same 16-bit limit as the sprite list; failing the stream here fails
                         // the whole save.
                         if (emitter->entries.size() > kMaxListEntries)
                         {
                             stream.SetFailed();
                             return;
                         }
                         stream.WriteUInt(emitter->entries.size(), 16);
                         for (EmitterTypeEntry entry : emitter->entries)
                         {
                             stream.WriteUInt(entry.TypeId(), 32);
                             for (const float* value : EntryFloats(entry))
                                 stream.WriteFixed(*value, 16, 16);
                         }
                     }
                 });
}
