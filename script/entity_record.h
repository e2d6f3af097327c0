#pragma once

#include "script/persist_codec.h"

#include <angelscript.h>

#include <cstdint>
#include <functional>

class qoBitStream;

// The record with which a level segment stores one entity and its script object: uid (32 bits; the top
// bit set means no entity follows), the script class name (6-bit length and characters), x and y (fixed
// 32.8), rotation (16-bit angle), layer (8 bits), two direction flags and a bool (1 bit each), then the
// object's persisted members and the end tag. x, y, rotation, layer, the two directions (+1 / -1) and the
// bool are the object's properties 2 to 8; property 0 holds the object's entity.

inline constexpr uint32_t kNoEntityUid = 0x80000000u;

// Writes the record of entity `uid` with its script object; nothing when the object is null.
void WriteScriptObjectProperties(const PersistContext& context, qoBitStream& writer, uint32_t uid,
                                 AngelScript::asIScriptObject* object);

// Which stored classes a reader may create; a file names the class, so the caller decides.
using EntityClassCheck = std::function<bool(const AngelScript::asITypeInfo* type)>;

// Reads one record: creates a script object of the stored class, sets properties 2 to 8 and the persisted
// members. Returns it with one reference for the caller, who takes the entity that its property 0 holds;
// `uid` receives the stored uid. Null when the uid marks no entity, or when the class does not exist in
// the module or `accept` refuses it (the rest of that record is then skipped, so the reader stays in
// step, and nothing is created).
AngelScript::asIScriptObject* ReadScriptObjectProperties(const PersistContext& context, qoBitStream& reader,
                                                         uint32_t& uid, const EntityClassCheck& accept);

// Reads past one record, creating nothing; returns its enemy contribution (the life of an "enemy_" kind).
int SkipEntityRecord(qoBitStream& reader);

// The enemy contribution of a live entity's script object: its "life_max" when its class name begins
// with "enemy_", else 0.
int EnemyCountOf(AngelScript::asIScriptObject* object);

// Whether the record written now equals the stored one (read from `stored` at its position, which ends
// after the stored record) byte for byte. The two scratch streams are kept by the caller and grown when
// a record does not fit them.
bool EntityRecordUnchanged(const PersistContext& context, uint32_t uid, AngelScript::asIScriptObject* object,
                           qoBitStream& stored, qoBitStream& scratchWritten, qoBitStream& scratchStored);
