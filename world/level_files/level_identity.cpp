#include "world/level_files/level_identity.h"

#include "core/path_safety.h"
#include "core/whole_file.h"
#include "world/level_files/level_file.h"
#include "world/level_files/level_hash.h"
#include "world/scene/scene.h"
#include "world/segments/segment_manager.h"
#include "world/segments/segment_store.h"

#include <cstdint>

std::string LevelIdentityOfFile(const std::string& path)
{
    std::vector<uint8_t> bytes;
    if (ReadWholeFile(path, bytes, kMaxLevelFileBytes) != WholeFileRead::Read)
    {
        return {};
    }
    return LevelIdentityText(HashLevelBytes(bytes.data(), bytes.size()));
}

std::string LevelIdentityInFolders(const std::vector<std::string>& folders, const std::string& name)
{
    if (!IsSafeFileName(name))
    {
        return {};
    }
    for (const std::string& folder : folders)
    {
        std::string identity = LevelIdentityOfFile(folder + "/" + name);
        if (!identity.empty())
        {
            return identity;
        }
    }
    return {};
}

std::string SceneLevelIdentity(const qo_scene& scene)
{
    SegmentManager* segments = scene.Segments();
    if (segments == nullptr)
        return std::string();
    const SegmentStore& store = segments->Store();
    return LevelIdentityText({store.levelId[0], store.levelId[1]});
}
