#include "world/level_files/level_summary.h"

#include "core/bit_stream.h"
#include "core/debug_stream.h"
#include "core/whole_file.h"
#include "script/engine_api.h"
#include "script/persist_api.h"
#include "world/level_files/level_file.h"
#include "world/level_files/level_metadata.h"
#include "world/level_files/level_persist.h"

#include <cstring>
#include <vector>

bool ReadLevelSummary(const PersistContext& context, const std::string& path)
{
    std::vector<uint8_t> bytes;
    const WholeFileRead read = ReadWholeFile(path, bytes, kMaxLevelFileBytes);
    if (read != WholeFileRead::Read || bytes.size() > qoBitStream::kMaxBytes)
    {
        debugStream << "Failed to open level file.\n";
        return false;
    }
    qoBitStream reader;
    reader.Attach(static_cast<const void*>(bytes.data()), uint32_t(bytes.size()));
    char magic[6] = {};
    reader.ReadBits(magic, 48);
    if (std::memcmp(magic, "VX_LVL", 6) != 0)
    {
        debugStream << "Level data invalid: " << path << "\n";
        return false;
    }
    const uint16_t version = reader.ReadU16();
    if (version < kOldestLevelFileVersion)
    {
        return false;
    }
    reader.ReadU32();
    reader.ReadU32();
    LevelMetadata metadata;
    if (!ReadLevelMetadata(reader, metadata))
    {
        return false;
    }
    if (version >= kLevelPictureVersion)
    {
        const uint32_t pictureSize = reader.ReadU32();
        if (reader.Failed() || uint64_t(pictureSize) * 8 > reader.BitsLeft())
        {
            return false;
        }
        reader.SetPosition(reader.GetPosition() + pictureSize * 8);
    }
    // The object is read on a copy first, so a damaged one never reaches the script's global.
    const uint32_t persistPosition = reader.GetPosition();
    ReadLevelPersist(PersistContext{}, reader, "temp_level_persist");
    if (reader.Failed())
    {
        return false;
    }
    reader.SetPosition(persistPosition);
    ReadLevelPersist(context, reader, "temp_level_persist");
    return true;
}

void InstallLevelSummaryReader()
{
    SetLevelSummaryReader(
        [](const std::string& path)
        {
            AngelScript::asIScriptContext* active = AngelScript::asGetActiveContext();
            ScriptHost* host = active != nullptr ? GetEngineHost(active->GetEngine()) : nullptr;
            return ReadLevelSummary(host != nullptr ? MakePersistContext(*host) : PersistContext{}, path);
        });
}
