/*
 * Writes the persisted members of script objects into a bit stream and reads them back. Each
 * member becomes a record: a 4-bit tag, a 6-bit name length, the name, then the value. An array
 * record adds an element tag and a 16-bit count, and a nested script object is written as its own
 * member records, closed by the End tag. ShapeOf maps a property's type id onto a Kind using the
 * host's cached ids, and TagOf turns that Kind into the record tag. Reading matches records to
 * members by name, and Store converts compatible tags and drops the others.
 */
#include "script/persist_codec.h"

#include "core/bit_stream.h"
#include "core/debug_stream.h"
#include "script/script_array.h"

#include <algorithm>
#include <cstring>
#include <string_view>

using namespace AngelScript;

namespace
{
// This is the in-memory side of a member. None means the records cannot hold it, so it is skipped
// on write and its record is dropped on read.
enum class Kind
{
    None,
    Bool,
    Int,
    Uint,
    Float,
    String,
    Vec2,
    Object,
};

// What a member holds: a kind, possibly as array<kind>.
struct Shape
{
    Kind kind = Kind::None;
    bool array = false;
};

// Handles are ruled out first, so only objects held by value count; a Foo@ member is never
// persisted, even when Foo is a script class.
bool IsScriptClass(asIScriptEngine* engine, int typeId)
{
    if (typeId & asTYPEID_OBJHANDLE)
    {
        return false;
    }
    asITypeInfo* type = engine ? engine->GetTypeInfoById(typeId) : nullptr;
    return type && (type->GetFlags() & asOBJ_SCRIPT_OBJECT);
}

Shape ShapeOf(const PersistContext& context, int typeId)
{
    if (typeId < 0 || (typeId & asTYPEID_OBJHANDLE))
    {
        return {};
    }
    const PersistTypeIds& ids = context.typeIds;
    const std::pair<int, Shape> known[] = {
        {ids.boolId, {Kind::Bool, false}},         {ids.intId, {Kind::Int, false}},
        {ids.uintId, {Kind::Uint, false}},         {ids.floatId, {Kind::Float, false}},
        {ids.stringId, {Kind::String, false}},     {ids.vec2Id, {Kind::Vec2, false}},
        {ids.arrayBoolId, {Kind::Bool, true}},     {ids.arrayIntId, {Kind::Int, true}},
        {ids.arrayUintId, {Kind::Uint, true}},     {ids.arrayFloatId, {Kind::Float, true}},
        {ids.arrayStringId, {Kind::String, true}}, {ids.arrayVec2Id, {Kind::Vec2, true}},
    };
    for (const auto& [id, shape] : known)
    {
        // The id >= 0 test keeps an entry the host could not cache from matching anything.
        if (id >= 0 && id == typeId)
        {
            return shape;
        }
    }
    if (IsScriptClass(context.engine, typeId))
    {
        return {Kind::Object, false};
    }
    asITypeInfo* type = context.engine ? context.engine->GetTypeInfoById(typeId) : nullptr;
    // Arrays of script classes have no cached id, so they are recognised by the template name
    // "array" with a single script-class subtype.
    if (type && std::string_view(type->GetName()) == "array" && type->GetSubTypeCount() == 1 &&
        IsScriptClass(context.engine, type->GetSubTypeId(0)))
    {
        return {Kind::Object, true};
    }
    // Handles, double, int8 and the like: the records have no tag for them.
    return {};
}

PersistTag TagOf(Kind kind)
{
    switch (kind)
    {
    case Kind::Bool:
        return PersistTag::Bool;
    case Kind::Int:
        return PersistTag::Int;
    case Kind::Uint:
        return PersistTag::Uint;
    case Kind::Float:
        return PersistTag::Float;
    case Kind::String:
        return PersistTag::String;
    case Kind::Vec2:
        return PersistTag::Vec2;
    case Kind::Object:
        return PersistTag::Object;
    case Kind::None:
        break;
    }
    // End also serves as the answer for None, which WritePersistValue never passes because it
    // returns early on None.
    return PersistTag::End;
}

// The fewest bits one value of a tag takes, to tell a count that the stream cannot hold.
int MinimumBits(int tag)
{
    // An unknown tag gives 0, so its count always passes the size check. String counts only its
    // 16-bit length, and Object counts only the 4-bit End tag of an empty nested object.
    switch (static_cast<PersistTag>(tag))
    {
    case PersistTag::Bool:
        return 1;
    case PersistTag::Int:
    case PersistTag::Uint:
        return 32;
    case PersistTag::Float:
        return 64;
    case PersistTag::String:
        return 16;
    case PersistTag::Vec2:
        return 128;
    case PersistTag::Object:
        return 4;
    default:
        return 0;
    }
}

void WriteValue(const PersistContext& context, qoBitStream& writer, Kind kind, void* address)
{
    switch (kind)
    {
    case Kind::Bool:
        writer.WriteUInt(*static_cast<const bool*>(address) ? 1 : 0, 1);
        break;
    case Kind::Int:
    case Kind::Uint:
    {
        uint32_t value;
        // Int and Uint share the raw 32-bit pattern, so an int of -1 is written as 0xFFFFFFFF.
        std::memcpy(&value, address, sizeof value);
        writer.WriteUInt(value, 32);
        break;
    }
    case Kind::Float:
        writer.WriteFixed(*static_cast<const float*>(address), 32, 32);
        break;
    case Kind::String:
    {
        const auto& text = *static_cast<const std::string*>(address);
        // Text is cut to the most that the 16-bit length can state, so a 70000-byte string saves
        // its first 65535 bytes.
        const size_t length = std::min<size_t>(text.size(), kPersistMaxStringLength);
        writer.WriteUInt(length, 16);
        writer.WriteBits(text.data(), static_cast<int>(length * 8));
        break;
    }
    case Kind::Vec2:
    {
        float xy[2];
        std::memcpy(xy, address, sizeof xy);
        writer.WriteFixed(xy[0], 32, 32);
        writer.WriteFixed(xy[1], 32, 32);
        break;
    }
    case Kind::Object:
        // Recursion writes the nested members followed by their own End tag.
        WritePersistMembers(context, static_cast<asIScriptObject*>(address), writer);
        break;
    case Kind::None:
        break;
    }
}

// One value as read, before it is converted into its destination.
struct Value
{
    // Only the field that matches the tag read is filled, and Store picks the field by the same
    // tag.
    uint32_t word = 0;
    float number = 0.0f;
    std::string text;
    float xy[2] = {0.0f, 0.0f};
};

bool ReadValue(qoBitStream& reader, int tag, Value& value)
{
    switch (static_cast<PersistTag>(tag))
    {
    case PersistTag::Bool:
        value.word = reader.ReadU32(1);
        break;
    case PersistTag::Int:
    case PersistTag::Uint:
        value.word = reader.ReadU32(32);
        break;
    case PersistTag::Float:
        value.number = reader.ReadFixed(32, 32);
        break;
    case PersistTag::String:
    {
        const uint32_t length = reader.ReadU32(16);
        // The check comes before the read, so a length past the end of the stream marks the stream
        // failed instead of filling text from bits that are not there.
        if (uint64_t{length} * 8 > reader.BitsLeft())
        {
            reader.SetFailed();
            return false;
        }
        value.text.assign(length, '\0');
        reader.ReadBits(value.text.data(), static_cast<int>(length * 8));
        // The text ends at its first zero byte.
        value.text.resize(std::strlen(value.text.c_str()));
        break;
    }
    case PersistTag::Vec2:
        value.xy[0] = reader.ReadFixed(32, 32);
        value.xy[1] = reader.ReadFixed(32, 32);
        break;
    // Object records are read by the caller as nested records; the other tags carry no value here.
    default:
        break;
    }
    // This also reports a failure from any earlier read, for example a 32-bit read past the end of
    // the stream.
    return !reader.Failed();
}

// Writes the value only when its tag suits the destination: Bool, Int and Uint convert among each
// other, and Float also takes Int (as signed) and Uint. String and Vec2 need their own tags, and
// any other pairing leaves the destination unchanged.
void Store(Kind kind, int tag, const Value& value, void* destination)
{
    if (!destination)
    {
        return;
    }
    const auto stored = static_cast<PersistTag>(tag);
    const bool integral =
        stored == PersistTag::Bool || stored == PersistTag::Int || stored == PersistTag::Uint;
    switch (kind)
    {
    case Kind::Bool:
        // Any non-zero word becomes true, so an Int 5 saved under a name that is now a bool loads
        // as true.
        if (integral)
        {
            *static_cast<bool*>(destination) = value.word != 0;
        }
        break;
    case Kind::Int:
    case Kind::Uint:
        if (integral)
        {
            // The bit pattern is copied as it is, so a stored Int of -1 loads into a uint as
            // 4294967295.
            std::memcpy(destination, &value.word, sizeof value.word);
        }
        break;
    case Kind::Float:
        if (stored == PersistTag::Int)
        {
            *static_cast<float*>(destination) = static_cast<float>(static_cast<int32_t>(value.word));
        }
        else if (stored == PersistTag::Uint)
        {
            *static_cast<float*>(destination) = static_cast<float>(value.word);
        }
        else if (stored == PersistTag::Float)
        {
            *static_cast<float*>(destination) = value.number;
        }
        break;
    case Kind::String:
        if (stored == PersistTag::String)
        {
            *static_cast<std::string*>(destination) = value.text;
        }
        break;
    case Kind::Vec2:
        if (stored == PersistTag::Vec2)
        {
            std::memcpy(destination, value.xy, sizeof value.xy);
        }
        break;
    case Kind::Object:
    case Kind::None:
        break;
    }
}
} // namespace

const PersistMembers* PersistContext::MembersOf(asIScriptObject* object) const
{
    // A null result makes the readers drop the object's records and makes the writer emit only the
    // End tag.
    if (!object || !findMembers)
    {
        return nullptr;
    }
    asITypeInfo* type = object->GetObjectType();
    return type ? findMembers(type->GetName()) : nullptr;
}

PersistContext MakePersistContext(const ScriptHost& host)
{
    PersistContext context;
    context.engine = host.GetEngine();
    context.module = host.GetModule();
    context.typeIds = host.TypeIds();
    // The lambda holds the host by reference, so the context must not outlive the host.
    context.findMembers = [&host](const std::string& className)
    { return host.FindPersistMembers(className); };
    return context;
}

void WritePersistValue(const PersistContext& context, asIScriptObject* object, qoBitStream& writer,
                       int propertyIndex, int typeId)
{
    const Shape shape = ShapeOf(context, typeId);
    // A member that fails any of these checks writes nothing at all, so the reader never sees a
    // record for it.
    if (!object || shape.kind == Kind::None || propertyIndex < 0 ||
        static_cast<asUINT>(propertyIndex) >= object->GetPropertyCount())
    {
        return;
    }
    const char* name = object->GetPropertyName(static_cast<asUINT>(propertyIndex));
    void* address = object->GetAddressOfProperty(static_cast<asUINT>(propertyIndex));
    if (!name || !address)
    {
        return;
    }
    // A name longer than 63 characters, the most that 6 bits can count, is written cut to 63.
    const int nameLength = std::min<int>(static_cast<int>(std::strlen(name)), kPersistMaxNameLength);
    writer.WriteUInt(static_cast<uint64_t>(shape.array ? PersistTag::Array : TagOf(shape.kind)), 4);
    writer.WriteUInt(static_cast<uint64_t>(nameLength), 6);
    writer.WriteString6(name, nameLength);
    if (!shape.array)
    {
        WriteValue(context, writer, shape.kind, address);
        return;
    }
    auto* array = static_cast<CScriptArray*>(address);
    // An array longer than 65535 elements writes only its first 65535.
    const asUINT count = std::min<asUINT>(array->GetSize(), kPersistMaxArrayLength);
    // The element tag is written once, because every element of the array has the same kind.
    writer.WriteUInt(static_cast<uint64_t>(TagOf(shape.kind)), 4);
    writer.WriteUInt(count, 16);
    for (asUINT i = 0; i < count; ++i)
    {
        WriteValue(context, writer, shape.kind, array->ElementAt(i));
    }
}

void WritePersistMembers(const PersistContext& context, asIScriptObject* object, qoBitStream& writer)
{
    if (const PersistMembers* members = context.MembersOf(object))
    {
        for (const auto& [name, member] : *members)
        {
            WritePersistValue(context, object, writer, member.propertyIndex, member.typeId);
        }
    }
    // The End tag is written even when no member map is found, so the reader sees an empty object
    // and keeps its place in the stream.
    writer.WriteUInt(static_cast<uint64_t>(PersistTag::End), 4);
}

bool ReadPersistValue(const PersistContext& context, asIScriptObject* object, const PersistMembers* members,
                      qoBitStream& reader, int depth)
{
    // Tag 0 is End: it closes the current object and stops the loop in ReadPersistMembers.
    const int tag = static_cast<int>(reader.ReadUInt(4));
    if (tag == 0 || reader.Failed())
    {
        return false;
    }
    const std::string name = reader.ReadString6(static_cast<int>(reader.ReadUInt(6)));

    // Where the value goes: a member of the object's class, checked against the object's own property.
    Shape shape;
    void* property = nullptr;
    if (object && members)
    {
        const auto found = members->find(name);
        // The property at the mapped index must still have the type the map records. Otherwise the
        // record is read but its value is dropped.
        if (found != members->end() && found->second.propertyIndex >= 0 &&
            static_cast<asUINT>(found->second.propertyIndex) < object->GetPropertyCount() &&
            object->GetPropertyTypeId(static_cast<asUINT>(found->second.propertyIndex)) ==
                found->second.typeId)
        {
            shape = ShapeOf(context, found->second.typeId);
            property = object->GetAddressOfProperty(static_cast<asUINT>(found->second.propertyIndex));
        }
    }
    // With no destination the shape stays None, but the record is still read in full so the next
    // record starts at the right bit.
    if (!property)
    {
        shape = {};
    }

    int valueTag = tag;
    int count = 1;
    CScriptArray* array = nullptr;
    if (tag == static_cast<int>(PersistTag::Array))
    {
        valueTag = static_cast<int>(reader.ReadUInt(4));
        count = static_cast<int>(reader.ReadUInt(16));
        // A count that the rest of the stream cannot hold marks a damaged file.
        if (uint64_t(count) * static_cast<uint64_t>(MinimumBits(valueTag)) > reader.BitsLeft())
        {
            reader.SetFailed();
            return false;
        }
        if (shape.array)
        {
            array = static_cast<CScriptArray*>(property);
            // The array takes the saved count first, so the saved elements replace the old
            // contents. If the resize did not take, array stays null and each element is read and
            // dropped.
            array->Resize(static_cast<asUINT>(count));
            if (array->GetSize() != static_cast<asUINT>(count))
            {
                array = nullptr;
            }
        }
    }

    for (int i = 0; i < count; ++i)
    {
        if (valueTag == static_cast<int>(PersistTag::Object))
        {
            // A nested object goes into a destination of the same shape, by its own class's members.
            asIScriptObject* nested = nullptr;
            // An array of objects is filled element by element. A single object fills only a
            // non-array Object member, and only from a record that is not an array. Every other
            // case reads into null, which drops the nested records.
            if (shape.kind == Kind::Object && shape.array && array)
            {
                nested = static_cast<asIScriptObject*>(array->ElementAt(static_cast<asUINT>(i)));
            }
            else if (shape.kind == Kind::Object && !shape.array && tag != static_cast<int>(PersistTag::Array))
            {
                nested = static_cast<asIScriptObject*>(property);
            }
            // Depth starts at 0, so objects nested 32 levels deep still load, and the next level
            // fails the stream.
            if (depth >= kPersistMaxDepth)
            {
                reader.SetFailed();
                return false;
            }
            // The nested call consumes the records up to and including the nested End tag. A
            // failure inside it is caught by the Failed check below.
            ReadPersistMembers(context, nested, context.MembersOf(nested), reader, depth + 1);
        }
        else
        {
            Value value;
            if (!ReadValue(reader, valueTag, value))
            {
                return false;
            }
            void* destination = nullptr;
            if (shape.array)
            {
                destination = array ? array->ElementAt(static_cast<asUINT>(i)) : nullptr;
            }
            else
            {
                destination = property;
            }
            Store(shape.kind, valueTag, value, destination);
        }
        // Checked after each element, so a stream that fails partway through an array stops the
        // read at once.
        if (reader.Failed())
        {
            return false;
        }
    }
    return true;
}

void ReadPersistMembers(const PersistContext& context, asIScriptObject* object, const PersistMembers* members,
                        qoBitStream& reader, int depth)
{
    // The loop runs until End or a stream failure, and the failure is left on the reader for the
    // caller to check.
    while (ReadPersistValue(context, object, members, reader, depth))
    {
    }
}

namespace
{
// The module's global of that name: its index, or -1.
int FindGlobal(const PersistContext& context, const std::string& name)
{
    // A null module gives -1, the same as a missing global.
    return context.module ? context.module->GetGlobalVarIndexByName(name.c_str()) : -1;
}

asIScriptObject* GlobalObject(const PersistContext& context, int index)
{
    int typeId = 0;
    // Only a global holding a script object by value qualifies; a handle or a primitive gives
    // null.
    if (context.module->GetGlobalVar(static_cast<asUINT>(index), nullptr, nullptr, &typeId) < 0 ||
        !IsScriptClass(context.engine, typeId))
    {
        return nullptr;
    }
    return static_cast<asIScriptObject*>(context.module->GetAddressOfGlobalVar(static_cast<asUINT>(index)));
}
} // namespace

asIScriptObject* FindPersistObject(const PersistContext& context, const std::string& globalName)
{
    const int index = FindGlobal(context, globalName);
    return index < 0 ? nullptr : GlobalObject(context, index);
}

int WritePersistObject(const PersistContext& context, qoBitStream& writer, const std::string& globalName)
{
    const int index = FindGlobal(context, globalName);
    // A missing global returns -1 without a log line; only a global that holds no script object is
    // logged.
    if (index < 0)
    {
        return -1;
    }
    asIScriptObject* object = GlobalObject(context, index);
    if (!object)
    {
        debugStream << "Can't find persist object " << globalName << "\n";
        return -1;
    }
    WritePersistMembers(context, object, writer);
    return 1;
}

void ReadPersistObject(const PersistContext& context, qoBitStream& reader, const std::string& globalName)
{
    const int index = FindGlobal(context, globalName);
    if (index < 0)
    {
        debugStream << "Can't find global variable: " << globalName << "\n";
        return;
    }
    asIScriptObject* object = GlobalObject(context, index);
    if (!object)
    {
        debugStream << "Can't find persist object " << globalName << "\n";
        return;
    }
    // Reading starts at depth 0, so kPersistMaxDepth counts nesting from the global object.
    ReadPersistMembers(context, object, context.MembersOf(object), reader);
}
