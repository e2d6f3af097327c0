/*
 * Writes and reads a segment's props as fixed-width bit records behind a 16-bit count. A prop's id
 * has its top bit cleared, and a kRemovedMark id marks a prop that was deleted. Against a stored
 * segment, the writer emits marks for props that have disappeared and full records only for props
 * that are new or differ beyond what the fields keep. The reader applies marks, replaces props by
 * id, and homes read props in the segment. Field clamping, rotation encoding and sign-only scales
 * decide what counts as unchanged.
 */
#include "world/segment_records/prop_records.h"

#include "core/bit_stream.h"
#include "world/props/prop.h"
#include "world/segment_records/record_bits.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace
{
// The bits add up to 170 per prop. The reader checks for the 138 that follow the id.
constexpr uint32_t kPropBits = 32 + 8 + 8 + 32 + 32 + 16 + 1 + 1 + 8 + 12 + 12 + 8;
constexpr uint32_t kMaxRecords = 65535;

uint32_t Field(uint32_t value, int bits)
{
    // Values too large for the field are clamped to its maximum. For 8 bits, 300 becomes 255.
    return std::min<uint32_t>(value, (1u << bits) - 1);
}

// Degrees to the 16-bit field: the angle reduced into [0, 360), in 65536ths of a turn.
uint32_t EncodeRotation(float degrees)
{
    if (!std::isfinite(degrees))
    {
        return 0;
    }
    float r = std::fmod(degrees, 360.0f);
    if (r < 0.0f)
    {
        r += 360.0f;
    }
    // 360 itself (a tiny negative remainder rounds up to it) wraps to 0.
    return uint32_t(r * 182.04445f) & 0xFFFF;
}

void WriteProp(qoBitStream& writer, const qo_prop& prop)
{
    // Clearing the top bit keeps a real prop id from reading back as a removal mark.
    writer.WriteUInt(prop.id & ~kRemovedMark, 32);
    writer.WriteUInt(Field(prop.layer_group, 8), 8);
    writer.WriteUInt(Field(prop.layer_sub, 8), 8);
    writer.WriteFixed(prop.x, 28, 4);
    writer.WriteFixed(prop.y, 28, 4);
    writer.WriteUInt(EncodeRotation(prop.rotation), 16);
    // Only the sign of each scale is kept; reading gives back 1 or -1.
    writer.WriteUInt(prop.scale_x > 0.0f ? 1 : 0, 1);
    writer.WriteUInt(prop.scale_y > 0.0f ? 1 : 0, 1);
    writer.WriteUInt(Field(prop.prop_set, 8), 8);
    writer.WriteUInt(Field(prop.prop_group, 12), 12);
    writer.WriteUInt(Field(prop.prop_index, 12), 12);
    writer.WriteUInt(Field(prop.palette, 8), 8);
}

// Reads the fields after the id.
void ReadPropFields(qoBitStream& reader, qo_prop& prop)
{
    prop.layer_group = reader.ReadU32(8);
    prop.layer_sub = reader.ReadU32(8);
    prop.x = reader.ReadFixed(28, 4);
    prop.y = reader.ReadFixed(28, 4);
    // 0.005493164 is about 360/65536, the inverse of EncodeRotation, so 16384 reads back as 90
    // degrees.
    prop.rotation = float(reader.ReadU32(16)) * 0.005493164f;
    prop.scale_x = reader.ReadBool() ? 1.0f : -1.0f;
    prop.scale_y = reader.ReadBool() ? 1.0f : -1.0f;
    prop.prop_set = reader.ReadU32(8);
    prop.prop_group = reader.ReadU32(12);
    prop.prop_index = reader.ReadU32(12);
    prop.palette = reader.ReadU32(8);
}

bool Near(float a, float b)
{
    return std::fabs(a - b) <= 0.1f;
}

// Whether the prop would read back as the stored one, within what the fields keep.
bool Unchanged(const qo_prop& prop, const qo_prop& stored)
{
    // The rotation is re-encoded before comparing, so only a difference that survives the 16-bit
    // field counts. A gap of 359.9 or more treats values near 0 and near 360 as the same angle.
    const float turn = std::fabs(float(EncodeRotation(prop.rotation)) * 0.005493164f - stored.rotation);
    return Near(prop.x, stored.x) && Near(prop.y, stored.y) && (turn <= 0.1f || turn >= 359.9f) &&
           (prop.scale_x > 0.0f) == (stored.scale_x > 0.0f) &&
           (prop.scale_y > 0.0f) == (stored.scale_y > 0.0f) && Field(prop.prop_set, 8) == stored.prop_set &&
           Field(prop.prop_group, 12) == stored.prop_group &&
           Field(prop.prop_index, 12) == stored.prop_index && Field(prop.palette, 8) == stored.palette &&
           Field(prop.layer_group, 8) == stored.layer_group && Field(prop.layer_sub, 8) == stored.layer_sub;
}
} // namespace

bool WritePropRecords(qoBitStream& writer, const SegmentData& segment, const SegmentData* stored)
{
    const uint32_t start = writer.GetPosition();
    writer.WriteUInt(0, 16);
    uint32_t count = 0;
    std::set<const qo_prop*> unchanged;
    if (stored != nullptr)
    {
        for (const qo_prop* old : stored->Props())
        {
            const qo_prop* prop = segment.FindProp(old->id);
            if (prop == nullptr)
            {
                // Marks stop at kMaxRecords so the count still fits its 16-bit field.
                if (count < kMaxRecords)
                {
                    writer.WriteUInt(old->id | kRemovedMark, 32);
                    ++count;
                }
            }
            else if (Unchanged(*prop, *old))
            {
                unchanged.insert(prop);
            }
        }
    }
    for (const qo_prop* prop : segment.Props())
    {
        if (count < kMaxRecords && unchanged.count(prop) == 0)
        {
            WriteProp(writer, *prop);
            ++count;
        }
    }
    if (count == 0)
    {
        RewindWriter(writer, start);
        return false;
    }
    PatchField(writer, start, count, 16);
    return true;
}

bool ReadPropRecords(qoBitStream& reader, SegmentData& segment)
{
    const uint32_t count = reader.ReadU16();
    for (uint32_t i = 0; i < count && !reader.Failed(); ++i)
    {
        const uint32_t id = reader.ReadU32();
        if ((id & kRemovedMark) != 0)
        {
            if (qo_prop* old = segment.FindProp(id & ~kRemovedMark))
            {
                segment.RemoveProp(old);
            }
            continue;
        }
        // There must be room for every field after the id before a prop is allocated, which keeps
        // half a prop out of the segment.
        if (reader.BitsLeft() < kPropBits - 32)
        {
            reader.SetFailed();
            break;
        }
        qo_prop* prop = new qo_prop;
        prop->id = id;
        ReadPropFields(reader, *prop);
        prop->home_x = segment.X();
        prop->home_y = segment.Y();
        // An existing prop of the same id is removed first, so each id stays unique in the
        // segment.
        if (qo_prop* old = segment.FindProp(id))
        {
            segment.RemoveProp(old);
        }
        segment.AddProp(prop);
        // The segment has taken the new prop, so the reference from new is released.
        prop->Release();
    }
    return !reader.Failed();
}
