/*
 * Loads, saves, checkpoints and backs up the level through the scene's segment manager. Each entry
 * point returns at once when the scene has no segments. Loads drop the resident segments
 * unwritten, together with entity adds still pending, clear store maps and read the new data.
 * Checkpoints and backups also keep the level's persistent state in a bit stream on the scene.
 */
#include "world/level_control/level_control.h"

#include "graphics/renderer.h"
#include "world/collision/collision_grid.h"
#include "world/level_files/level_file_io.h"
#include "world/level_files/level_persist.h"
#include "world/particles/particle_engine.h"
#include "world/scene/scene.h"

namespace
{
constexpr const char* kPersistName = "level_persist";
constexpr int kCheckpointCollectionSteps = 200;

void ClearParticleEmitters(const qo_scene& scene)
{
    if (qo_particle_engine* particles = scene.ParticleEngine())
    {
        particles->ClearEmitters();
    }
}

void StorePersist(const qo_scene& scene, qoBitStream& stream)
{
    const PersistContext context = LevelPersistContext(scene);
    stream.Free();
    // Two passes: the first only measures the bytes the persist data needs, then the stream is
    // allocated and written for real.
    stream.BeginMeasure();
    WriteLevelPersist(context, stream, kPersistName);
    if (stream.Allocate(stream.GetBytesUsed()))
    {
        WriteLevelPersist(context, stream, kPersistName);
    }
}

void RestorePersist(const qo_scene& scene, qoBitStream& stream)
{
    // A stream still measuring, because allocation failed, or an empty one holds nothing to read.
    if (stream.IsMeasuring() || stream.GetSize() == 0)
    {
        return;
    }
    stream.SetPosition(0);
    ReadLevelPersist(LevelPersistContext(scene), stream, kPersistName);
}
} // namespace

void LoadLevelFrom(qo_scene& scene, const std::string& name, LevelLocation location)
{
    SegmentManager* segments = scene.Segments();
    if (segments == nullptr)
    {
        return;
    }
    scene.levelLocation = location;
    scene.RunFullCollection();
    scene.levelName = name;
    segments->Store().ClearLevelMap();
    ReloadLevel(scene);
    // The folder is created for the Game location whatever location the level was loaded from.
    CreateLevelFolder(LevelLocation::Game);
}

void LoadLevel(qo_scene& scene, const std::string& name)
{
    LoadLevelFrom(scene, name, LevelLocation::Game);
}

void LoadLevelDownload(qo_scene& scene, const std::string& name)
{
    LoadLevelFrom(scene, name, LevelLocation::Downloaded);
}

void LoadLevelUser(qo_scene& scene, const std::string& name)
{
    LoadLevelFrom(scene, name, LevelLocation::User);
}

void LoadLevelDlc(qo_scene& scene, const std::string& name)
{
    LoadLevelFrom(scene, name, LevelLocation::Extra);
}

namespace
{
// The resident segments go without being written, and with them the entities they handed over that are
// still waiting for their place.
void DropResidentWorld(qo_scene& scene, SegmentManager& segments)
{
    segments.Reset();
    scene.DropPendingAdds();
}
} // namespace

void ReloadLevel(qo_scene& scene)
{
    SegmentManager* segments = scene.Segments();
    if (segments == nullptr)
    {
        return;
    }
    DropResidentWorld(scene, *segments);
    // Clearing the change map means the reload starts from the level file, with no earlier changes
    // carried over.
    segments->Store().ClearChangeMap();
    LoadLevelFile(scene);
    // Collisions and particle emitters are cleared after the file has loaded, then a full
    // collection runs.
    scene.Collisions().Clear();
    ClearParticleEmitters(scene);
    scene.RunFullCollection();
}

void LoadSaveGameInto(qo_scene& scene, const std::string& name)
{
    SegmentManager* segments = scene.Segments();
    if (segments == nullptr)
    {
        return;
    }
    DropResidentWorld(scene, *segments);
    segments->Store().ClearChangeMap();
    LoadSaveGame(scene, name);
    scene.RunFullCollection();
}

void SaveLevel(qo_scene& scene)
{
    SegmentManager* segments = scene.Segments();
    if (segments == nullptr)
    {
        return;
    }
    // The segments' backup is saved before the level file is written. The level picture is taken
    // only when a renderer is present.
    segments->SaveBackup();
    if (qoRenderer* renderer = scene.GetServices().renderer)
    {
        scene.levelPicture = renderer->LevelPicture();
    }
    SaveLevelFile(scene);
}

void SaveCheckpoint(qo_scene& scene, bool toFile, const std::string& name)
{
    SegmentManager* segments = scene.Segments();
    if (segments == nullptr)
    {
        return;
    }
    // The persist state goes into the checkpoint stream before every segment is saved and the
    // store commits the checkpoint.
    StorePersist(scene, scene.checkpointStream);
    segments->SaveAll();
    segments->Store().CommitCheckpoint();
    // Writing to file ends with a full collection; otherwise only a bounded number of collection
    // steps run.
    if (toFile)
    {
        SaveLevelDiff(scene, name);
        scene.RunFullCollection();
    }
    else
    {
        scene.RunCollectionSteps(kCheckpointCollectionSteps);
    }
}

void LoadCheckpoint(qo_scene& scene)
{
    SegmentManager* segments = scene.Segments();
    if (segments == nullptr)
    {
        return;
    }
    RestorePersist(scene, scene.checkpointStream);
    segments->Store().RestoreCheckpoint();
    // The resident segments are dropped after the store is restored and without being written, so
    // their current state does not replace the restored checkpoint.
    DropResidentWorld(scene, *segments);
    scene.RunFullCollection();
}

void SaveBackup(qo_scene& scene)
{
    SegmentManager* segments = scene.Segments();
    if (segments == nullptr)
    {
        return;
    }
    // Unlike SaveLevel, this writes no level file; it only keeps the persist state and the
    // segments' backup.
    StorePersist(scene, scene.backupStream);
    segments->SaveBackup();
}

void LoadBackup(qo_scene& scene)
{
    SegmentManager* segments = scene.Segments();
    if (segments == nullptr)
    {
        return;
    }
    RestorePersist(scene, scene.backupStream);
    DropResidentWorld(scene, *segments);
    segments->Store().ClearChangeMap();
    scene.Collisions().Clear();
    ClearParticleEmitters(scene);
}
