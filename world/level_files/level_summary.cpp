/*
 * Reads the persisted object of a level file on disk into the script global "temp_level_persist"
 * without loading the level. It also installs this function as the reader scripts reach. The head
 * is read first with an empty context, so the records are checked by stepping over them before the
 * reader goes back to give them to the script.
 */
#include "world/level_files/level_summary.h"

#include "core/bit_stream.h"
#include "core/debug_stream.h"
#include "core/whole_file.h"
#include "script/engine_api.h"
#include "script/persist_api.h"
#include "world/level_files/level_file.h"
#include "world/level_files/level_head.h"
#include "world/level_files/level_persist.h"

#include <vector>

bool ReadLevelSummary(const PersistContext& context, const std::string& path)
{
    std::vector<uint8_t> bytes;
    const WholeFileRead read = ReadWholeFile(path, bytes, kMaxLevelFileBytes);
    // A file larger than the bit stream can attach is refused with the same message as one that
    // cannot be read.
    if (read != WholeFileRead::Read || bytes.size() > qoBitStream::kMaxBytes)
    {
        debugStream << "Failed to open level file.\n";
        return false;
    }
    qoBitStream reader;
    reader.Attach(static_cast<const void*>(bytes.data()), uint32_t(bytes.size()));
    // The object is stepped over first, so a damaged one never reaches the script's global.
    LevelHead head;
    // The picture is not needed here, so it is stepped over rather than kept.
    const LevelHeadRead result = ReadLevelHead(reader, "VX_LVL", false, head);
    if (result == LevelHeadRead::WrongMagic)
    {
        debugStream << "Level data invalid: " << path << "\n";
    }
    if (result != LevelHeadRead::Read)
    {
        return false;
    }
    reader.SetPosition(head.persistPosition);
    // This reads into the script's temporary global, not "level_persist", so the loaded level's
    // object is left alone.
    ReadLevelPersist(context, reader, "temp_level_persist");
    return true;
}

void InstallLevelSummaryReader()
{
    SetLevelSummaryReader(
        [](const std::string& path)
        {
            // The host is taken from the script that is running, so the object goes to that
            // engine; called outside a script, the records are only stepped over.
            AngelScript::asIScriptContext* active = AngelScript::asGetActiveContext();
            ScriptHost* host = active != nullptr ? GetEngineHost(active->GetEngine()) : nullptr;
            return ReadLevelSummary(host != nullptr ? MakePersistContext(*host) : PersistContext{}, path);
        });
}
