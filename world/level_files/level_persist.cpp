/*
 * Wraps the persist codec so the stream always holds one record list for the object. A failed
 * write emits only the end tag, and a read with no such object consumes the records without a
 * target.
 */
#include "world/level_files/level_persist.h"

#include "core/bit_stream.h"
#include "world/scene/scene.h"

void WriteLevelPersist(const PersistContext& context, qoBitStream& writer, const std::string& globalName)
{
    // A negative result means no object was written, so the list is closed by its 4-bit end tag
    // alone.
    if (WritePersistObject(context, writer, globalName) < 0)
    {
        writer.WriteUInt(uint64_t(PersistTag::End), 4);
    }
}

void ReadLevelPersist(const PersistContext& context, qoBitStream& reader, const std::string& globalName)
{
    if (FindPersistObject(context, globalName) != nullptr)
    {
        ReadPersistObject(context, reader, globalName);
        return;
    }
    if (context.module != nullptr)
    {
        // With a module but no object, this call only logs; the records are still consumed by the
        // call below.
        ReadPersistObject(context, reader, globalName); // only logs what is missing
    }
    ReadPersistMembers(context, nullptr, nullptr, reader);
}

PersistContext LevelPersistContext(const qo_scene& scene)
{
    // Without a script host the context is empty, and reads only step over records.
    const ScriptHost* host = scene.GetServices().scriptHost;
    return host != nullptr ? MakePersistContext(*host) : PersistContext{};
}
