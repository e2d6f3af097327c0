/*
 * Formats the level identity words kept in the scene's segment store as text, and returns an empty
 * string when the scene has no segment manager.
 */
#include "world/level_files/level_identity.h"

#include "wire/level_hash.h"
#include "world/scene/scene.h"
#include "world/segments/segment_manager.h"
#include "world/segments/segment_store.h"

std::string SceneLevelIdentity(const qo_scene& scene)
{
    SegmentManager* segments = scene.Segments();
    if (segments == nullptr)
        return std::string();
    const SegmentStore& store = segments->Store();
    // ReadLevel sets these words from the level file's bytes.
    return LevelIdentityText({store.levelId[0], store.levelId[1]});
}
