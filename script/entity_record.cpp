/*
 * Encodes and decodes the per-entity record, mapping a script object's fixed property slots 2 to 8
 * to the record's fields and treating each one as a number whatever its primitive type. Writing
 * goes through GetNumber; reading creates an object of the stored class and fills it through
 * SetNumber, or, when the class is refused, skips the body so the stream stays aligned.
 * SkipEntityRecord and EnemyCountOf give the enemy life of stored and live entities.
 * EntityRecordUnchanged compares a freshly written record with the stored one, byte for byte,
 * through two scratch streams that the caller keeps.
 */
#include "script/entity_record.h"

#include "core/bit_stream.h"
#include "core/debug_stream.h"
#include "script/enemy_life.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

using namespace AngelScript;

namespace
{
// Slots 0 and 1 are not read or written here.
constexpr asUINT kX = 2, kY = 3, kRotation = 4, kLayer = 5, kDirectionA = 6, kDirectionB = 7, kFlag = 8;

// The bound properties are read and written by their declared primitive type; a missing property or one
// of another type reads as 0 and ignores writes.
double GetNumber(asIScriptObject* object, asUINT index)
{
    // An index past the object's properties reads as 0, so a class with fewer than nine properties
    // still writes a full record.
    if (index >= object->GetPropertyCount())
    {
        return 0.0;
    }
    const void* address = object->GetAddressOfProperty(index);
    switch (object->GetPropertyTypeId(index))
    {
    case asTYPEID_BOOL:
        return *static_cast<const bool*>(address) ? 1.0 : 0.0;
    case asTYPEID_INT8:
        return *static_cast<const int8_t*>(address);
    case asTYPEID_INT16:
        return *static_cast<const int16_t*>(address);
    case asTYPEID_INT32:
        return *static_cast<const int32_t*>(address);
    // Values of 64-bit integers beyond 2^53 lose their low bits in the double.
    case asTYPEID_INT64:
        return static_cast<double>(*static_cast<const int64_t*>(address));
    case asTYPEID_UINT8:
        return *static_cast<const uint8_t*>(address);
    case asTYPEID_UINT16:
        return *static_cast<const uint16_t*>(address);
    case asTYPEID_UINT32:
        return *static_cast<const uint32_t*>(address);
    case asTYPEID_UINT64:
        return static_cast<double>(*static_cast<const uint64_t*>(address));
    case asTYPEID_FLOAT:
        return *static_cast<const float*>(address);
    case asTYPEID_DOUBLE:
        return *static_cast<const double*>(address);
    default:
        return 0.0;
    }
}

// Conversion to an integer type truncates toward zero: 3.7 stores 3 and -1.5 stores -1.
template <typename T> void Put(void* address, double value)
{
    *static_cast<T*>(address) = static_cast<T>(value);
}

void SetNumber(asIScriptObject* object, asUINT index, double value)
{
    if (index >= object->GetPropertyCount())
    {
        return;
    }
    void* address = object->GetAddressOfProperty(index);
    switch (object->GetPropertyTypeId(index))
    {
    // Any non-zero value stores true, -1 included.
    case asTYPEID_BOOL:
        *static_cast<bool*>(address) = value != 0.0;
        break;
    case asTYPEID_INT8:
        Put<int8_t>(address, value);
        break;
    case asTYPEID_INT16:
        Put<int16_t>(address, value);
        break;
    case asTYPEID_INT32:
        Put<int32_t>(address, value);
        break;
    case asTYPEID_INT64:
        Put<int64_t>(address, value);
        break;
    case asTYPEID_UINT8:
        Put<uint8_t>(address, value);
        break;
    case asTYPEID_UINT16:
        Put<uint16_t>(address, value);
        break;
    case asTYPEID_UINT32:
        Put<uint32_t>(address, value);
        break;
    case asTYPEID_UINT64:
        Put<uint64_t>(address, value);
        break;
    case asTYPEID_FLOAT:
        Put<float>(address, value);
        break;
    case asTYPEID_DOUBLE:
        Put<double>(address, value);
        break;
    default:
        break;
    }
}

// Reduces the angle into [0, 360) and scales a full turn to 16 bits: 450 becomes 90, and 90 ×
// 182.04445 truncates to 16384; -90 becomes 270 and then 49152; NaN and infinity give 0.
uint32_t RotationWord(float degrees)
{
    if (!std::isfinite(degrees))
    {
        return 0;
    }
    float r = degrees - std::trunc(degrees / 360.0f) * 360.0f;
    if (r < 0.0f)
    {
        r += 360.0f;
    }
    // The clamp keeps the cast in range, and the mask turns a product that reaches 65536 into 0,
    // which is the same angle.
    return static_cast<uint32_t>(std::clamp(std::trunc(r * 182.04445f), 0.0f, 65536.0f)) & 0xFFFF;
}

// The fields after the uid and name, read and dropped.
void SkipBody(qoBitStream& reader)
{
    // Must consume exactly what the writer puts after the name: 40 bits each for the fixed 32.8 x
    // and y, 16 for rotation, 8 for layer, the three 1-bit flags as one 3-bit read, then the
    // members.
    reader.ReadUInt(40);
    reader.ReadUInt(40);
    reader.ReadUInt(16);
    reader.ReadUInt(8);
    reader.ReadUInt(3);
    ReadPersistMembers(PersistContext{}, nullptr, nullptr, reader);
}

std::string ReadName(qoBitStream& reader)
{
    // The 6-bit length allows at most 63 characters, and ReadString6 reads that many.
    return reader.ReadString6(static_cast<int>(reader.ReadUInt(6)));
}

bool IsEnemy(std::string_view name)
{
    return name.starts_with("enemy_");
}
} // namespace

void WriteScriptObjectProperties(const PersistContext& context, qoBitStream& writer, uint32_t uid,
                                 asIScriptObject* object)
{
    if (!object)
    {
        return;
    }
    const char* name = object->GetObjectType()->GetName();
    // The truncated length drives both the 6-bit length field and WriteString6, so the count and
    // the characters written always agree.
    const int length = std::min<int>(static_cast<int>(std::strlen(name)), kPersistMaxNameLength);
    writer.WriteUInt(uid, 32);
    writer.WriteUInt(static_cast<uint64_t>(length), 6);
    writer.WriteString6(name, length);
    writer.WriteFixed(static_cast<float>(GetNumber(object, kX)), 32, 8);
    writer.WriteFixed(static_cast<float>(GetNumber(object, kY)), 32, 8);
    writer.WriteUInt(RotationWord(static_cast<float>(GetNumber(object, kRotation))), 16);
    // Clamped so the value fits 8 bits: -3 writes 0 and 300 writes 255.
    writer.WriteUInt(static_cast<uint64_t>(std::clamp(GetNumber(object, kLayer), 0.0, 255.0)), 8);
    // Only a positive value writes 1, so a direction of 0 comes back from reading as -1.
    writer.WriteUInt(GetNumber(object, kDirectionA) > 0.0 ? 1 : 0, 1);
    writer.WriteUInt(GetNumber(object, kDirectionB) > 0.0 ? 1 : 0, 1);
    writer.WriteUInt(GetNumber(object, kFlag) != 0.0 ? 1 : 0, 1);
    WritePersistMembers(context, object, writer);
}

asIScriptObject* ReadScriptObjectProperties(const PersistContext& context, qoBitStream& reader, uint32_t& uid,
                                            const EntityClassCheck& accept)
{
    // A uid with the top bit set, or a failed read, ends here, and nothing after the uid is
    // consumed.
    uid = reader.ReadU32();
    if ((uid & kNoEntityUid) != 0 || reader.Failed())
    {
        return nullptr;
    }
    const std::string name = ReadName(reader);
    asITypeInfo* type = context.module ? context.module->GetTypeInfoByName(name.c_str()) : nullptr;
    asIScriptObject* object = nullptr;
    // Creation needs all of these: a module, a type of that name that is a script class, an
    // engine, and an `accept` that is set and agrees.
    if (type && (type->GetFlags() & asOBJ_SCRIPT_OBJECT) && context.engine && accept && accept(type))
    {
        object = static_cast<asIScriptObject*>(context.engine->CreateScriptObject(type));
    }
    if (!object)
    {
        // The body is still consumed so that the next record starts at the right bit.
        SkipBody(reader);
        return nullptr;
    }
    const float x = reader.ReadFixed(32, 8);
    const float y = reader.ReadFixed(32, 8);
    float rotation = 0.0f;
    reader.ReadAngle16(rotation);
    const double layer = static_cast<double>(reader.ReadUInt(8));
    const bool directionA = reader.ReadBool();
    const bool directionB = reader.ReadBool();
    const bool flag = reader.ReadBool();
    SetNumber(object, kX, x);
    SetNumber(object, kY, y);
    SetNumber(object, kRotation, rotation);
    SetNumber(object, kLayer, layer);
    // Stored bits come back as +1 or -1, which matches the writer's test of greater than zero.
    SetNumber(object, kDirectionA, directionA ? 1.0 : -1.0);
    SetNumber(object, kDirectionB, directionB ? 1.0 : -1.0);
    SetNumber(object, kFlag, flag ? 1.0 : 0.0);
    // Members come last, in the order the writer put them.
    ReadPersistMembers(context, object, context.MembersOf(object), reader);
    return object;
}

int SkipEntityRecord(qoBitStream& reader)
{
    const uint32_t uid = reader.ReadU32();
    if ((uid & kNoEntityUid) != 0 || reader.Failed())
    {
        return 0;
    }
    const std::string name = ReadName(reader);
    // 6 is the length of "enemy_", so "enemy_wolf" looks up "wolf" and gives 5; a non-enemy or
    // unknown kind gives 0.
    const int contribution = IsEnemy(name) ? EnemyLifeOf(std::string_view(name).substr(6)) : 0;
    SkipBody(reader);
    return contribution;
}

// The property is found by name rather than by slot; a missing "life_max" gives 0, and a
// fractional value truncates.
int EnemyCountOf(asIScriptObject* object)
{
    if (!object || !IsEnemy(object->GetObjectType()->GetName()))
    {
        return 0;
    }
    for (asUINT i = 0; i < object->GetPropertyCount(); ++i)
    {
        const char* name = object->GetPropertyName(i);
        if (name && std::strcmp(name, "life_max") == 0)
        {
            return static_cast<int>(GetNumber(object, i));
        }
    }
    return 0;
}

bool EntityRecordUnchanged(const PersistContext& context, uint32_t uid, asIScriptObject* object,
                           qoBitStream& stored, qoBitStream& scratchWritten, qoBitStream& scratchStored)
{
    // `measure` serves only to learn the byte count of the new record before any scratch stream is
    // touched.
    qoBitStream measure;
    WriteScriptObjectProperties(context, measure, uid, object);
    const uint32_t start = stored.GetPosition();
    // Skipping the stored record finds its end; every path past this point leaves `stored` after
    // that record.
    SkipEntityRecord(stored);
    if (stored.Failed())
    {
        return false;
    }
    const uint32_t storedBits = stored.GetPosition() - start;
    const uint32_t bytes = measure.GetBytesUsed();
    // Sizes are compared in whole bytes, with the stored bits rounded up: 75 and 80 bits are both
    // 10 bytes, 81 is 11; a size mismatch means a change without any copying.
    if (bytes != (storedBits == 0 ? 0 : (storedBits - 1) / 8 + 1))
    {
        return false;
    }
    // The scratch streams only grow: when either is too small, both are allocated at this size;
    // otherwise both are cleared for reuse.
    if (scratchWritten.GetSize() < bytes || scratchStored.GetSize() < bytes)
    {
        debugStream << "New entity max size " << bytes << "\n";
        scratchWritten.Allocate(bytes);
        scratchStored.Allocate(bytes);
    }
    else
    {
        scratchWritten.Clear();
        scratchStored.Clear();
    }
    WriteScriptObjectProperties(context, scratchWritten, uid, object);
    stored.SetPosition(start);
    // Copies the stored record into scratchStored at most 64 bits per call, for example 64 then 11
    // for 75 bits, so both records start at bit 0 and memcmp can compare them even when the stored
    // one began mid-byte.
    for (uint32_t left = storedBits; left > 0;)
    {
        const int bits = static_cast<int>(std::min<uint32_t>(left, 64));
        scratchStored.WriteUInt(stored.ReadUInt(bits), bits);
        left -= static_cast<uint32_t>(bits);
    }
    // A failed write in either scratch stream counts as a change.
    return !scratchWritten.Failed() && !scratchStored.Failed() &&
           std::memcmp(scratchWritten.GetData(), scratchStored.GetData(), bytes) == 0;
}
