/*
 * Converts a segment's entities to and from bit-stream records. Each record starts with a 32-bit
 * uid, and a uid with kRemovedMark set stands for a deleted entity. The writer first walks the
 * stored records: it turns entities that have disappeared into marks and sets aside those whose
 * record has not changed. It then writes every other persistent entity, keeping the enemy counter
 * in step. The reader replaces or removes entities by uid, and ReadEntity builds each live entity
 * from its script object.
 */
#include "world/segment_records/entity_records.h"

#include "core/bit_stream.h"
#include "script/engine_globals.h"
#include "script/entity_record.h"
#include "script/persist_codec.h"
#include "world/entities/entity.h"
#include "world/entities/entity_api.h"
#include "world/segment_records/prop_records.h"
#include "world/segment_records/record_bits.h"

#include <set>

using namespace AngelScript;

namespace
{
constexpr uint32_t kMaxRecords = 65535;
} // namespace

PersistContext EntityRecordContext()
{
    return g_script_host != nullptr ? MakePersistContext(*g_script_host) : PersistContext{};
}

qo_entity* ReadEntity(const PersistContext& context, qoBitStream& reader)
{
    asITypeInfo* entityType = EntityTypeOf(context.engine);
    // Without an entity type the handle id is -1. CheckClass accepts a class when it returns null.
    const int handleTypeId = entityType != nullptr ? entityType->GetTypeId() | asTYPEID_OBJHANDLE : -1;
    const EntityClassCheck isEntityClass = [handleTypeId](const asITypeInfo* type)
    { return qo_entity::CheckClass(type, handleTypeId) == nullptr; };
    uint32_t uid = 0;
    asIScriptObject* object = ReadScriptObjectProperties(context, reader, uid, isEntityClass);
    if (object == nullptr)
    {
        return nullptr;
    }
    // Property 0 of the script object holds its entity pointer. The entity is accepted only if it
    // points back at this same object.
    auto* entity = *static_cast<qo_entity**>(object->GetAddressOfProperty(0));
    if (entity != nullptr && entity->Object() == object)
    {
        entity->AddRef();
        entity->uid = uid;
        // Only persistent entities are written into records, so one read back persists too; a script may
        // clear the flag later.
        entity->streamPersist = true;
    }
    else
    {
        entity = nullptr;
    }
    object->Release();
    return entity;
}

bool WriteEntityRecords(qoBitStream& writer, const SegmentData& segment, qoBitStream* stored,
                        SegmentCounters& counters)
{
    const PersistContext context = EntityRecordContext();
    const uint32_t start = writer.GetPosition();
    // A 16-bit placeholder holds the count and is patched at the end. 65535, the kMaxRecords cap,
    // is the largest value that fits in it.
    writer.WriteUInt(0, 16);
    uint32_t count = 0;
    std::set<const qo_entity*> unchanged;
    if (stored != nullptr)
    {
        // Grown to the largest record met so far and kept, so that comparing costs no allocation.
        thread_local qoBitStream scratchWritten;
        thread_local qoBitStream scratchStored;
        const uint32_t storedCount = stored->ReadU16();
        for (uint32_t i = 0; i < storedCount && !stored->Failed(); ++i)
        {
            // The uid is peeked and the reader rewound, so the skip or compare that follows reads
            // the whole record.
            const uint32_t recordStart = stored->GetPosition();
            const uint32_t uid = stored->ReadU32();
            stored->SetPosition(recordStart);
            const qo_entity* entity = segment.FindEntity(uid);
            if (entity == nullptr)
            {
                // A stored entity that is gone removes its enemies from the counter and, while
                // there is room, leaves a removal mark.
                counters.enemies -= SkipEntityRecord(*stored);
                if (count < kMaxRecords)
                {
                    writer.WriteUInt(uid | kRemovedMark, 32);
                    ++count;
                }
            }
            else if (EntityRecordUnchanged(context, entity->uid, entity->Object(), *stored, scratchWritten,
                                           scratchStored))
            {
                unchanged.insert(entity);
            }
        }
    }
    for (const qo_entity* entity : segment.Entities())
    {
        // This skips entities that are not persistent, have no object, or are unchanged, and skips
        // everything once the count is full.
        if (!entity->streamPersist || entity->Object() == nullptr || unchanged.count(entity) != 0 ||
            count >= kMaxRecords)
        {
            continue;
        }
        const uint32_t before = writer.GetPosition();
        WriteScriptObjectProperties(context, writer, entity->uid, entity->Object());
        // A write that advanced nothing is neither counted nor added to the enemy count.
        if (writer.GetPosition() != before)
        {
            ++count;
            counters.enemies += EnemyCountOf(entity->Object());
        }
    }
    if (count == 0)
    {
        // With nothing written, even the placeholder count is wiped, so the caller's stream is as
        // it was.
        RewindWriter(writer, start);
        return false;
    }
    PatchField(writer, start, count, 16);
    return true;
}

bool ReadEntityRecords(qoBitStream& reader, SegmentData& segment)
{
    const PersistContext context = EntityRecordContext();
    const uint32_t count = reader.ReadU16();
    for (uint32_t i = 0; i < count && !reader.Failed(); ++i)
    {
        const uint32_t start = reader.GetPosition();
        const uint32_t uid = reader.ReadU32();
        if (reader.Failed())
        {
            break;
        }
        // The mark bit is stripped so that both marks and full records first free and remove any
        // entity already holding this uid.
        if (qo_entity* old = segment.FindEntity(uid & ~kRemovedMark))
        {
            old->Free();
            segment.RemoveEntity(old);
        }
        if ((uid & kRemovedMark) != 0)
        {
            continue;
        }
        // The reader is rewound so ReadEntity reads the uid as part of the record.
        reader.SetPosition(start);
        if (qo_entity* entity = ReadEntity(context, reader))
        {
            segment.AddEntity(entity);
            // The segment has taken the entity, so the reference from ReadEntity is released.
            entity->Release();
        }
    }
    return !reader.Failed();
}
