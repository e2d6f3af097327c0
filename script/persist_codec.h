#pragma once

#include "script/script_host.h"

#include <angelscript.h>

#include <functional>
#include <string>

class qoBitStream;

// What the persisted-variable codec needs from the script host: the engine, the module, the cached type
// ids and the persisted members of each class (visited in the map's order, which is byte order of names).
struct PersistContext
{
    AngelScript::asIScriptEngine* engine = nullptr;
    AngelScript::asIScriptModule* module = nullptr;
    PersistTypeIds typeIds;
    std::function<const PersistMembers*(const std::string& className)> findMembers;

    const PersistMembers* MembersOf(AngelScript::asIScriptObject* object) const;
};

// The context of a host's current module (empty engine and module when the host has none).
PersistContext MakePersistContext(const ScriptHost& host);

// Value tags of the member records.
enum class PersistTag : uint8_t
{
    End = 0,
    Bool = 1,
    Int = 2,
    Uint = 3,
    Float = 4,
    String = 5,
    Vec2 = 10,
    Object = 14,
    Array = 15,
};

// Limits of the record fields; writing clamps to them, reading never trusts more than the stream holds.
inline constexpr int kPersistMaxNameLength = 63;
inline constexpr int kPersistMaxStringLength = 65535;
inline constexpr int kPersistMaxArrayLength = 65535;
// Nested objects deeper than this mark the stream as failed and stop reading.
inline constexpr int kPersistMaxDepth = 32;

// One member record of `object` (property `propertyIndex` of type `typeId`). Members of a type the
// records cannot hold (handles, double, int8 and the like) are left out.
void WritePersistValue(const PersistContext& context, AngelScript::asIScriptObject* object,
                       qoBitStream& writer, int propertyIndex, int typeId);
// Every persisted member of `object` in map order, then the end tag.
void WritePersistMembers(const PersistContext& context, AngelScript::asIScriptObject* object,
                         qoBitStream& writer);

// Reads one member record into `object` (or drops it when the object or the map is null, or the name is
// not in the map); false when it read the end tag, or when the stream failed.
bool ReadPersistValue(const PersistContext& context, AngelScript::asIScriptObject* object,
                      const PersistMembers* members, qoBitStream& reader, int depth = 0);
// Member records until the end tag.
void ReadPersistMembers(const PersistContext& context, AngelScript::asIScriptObject* object,
                        const PersistMembers* members, qoBitStream& reader, int depth = 0);

// The persisted members of the module's global script object `globalName`, then the end tag. 1, or -1
// (nothing written) when there is no such global, or it holds no script object ("Can't find persist
// object " + name is logged then).
int WritePersistObject(const PersistContext& context, qoBitStream& writer, const std::string& globalName);
// The module's global script object `globalName`, or null when there is none.
AngelScript::asIScriptObject* FindPersistObject(const PersistContext& context, const std::string& globalName);
// Reads member records into the global script object until the end tag; logs "Can't find global
// variable: " or "Can't find persist object " with the name when it cannot.
void ReadPersistObject(const PersistContext& context, qoBitStream& reader, const std::string& globalName);
