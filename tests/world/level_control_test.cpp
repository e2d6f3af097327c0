/*
 * Tests the level control functions against a test scene and scripts in a temporary folder.
 * Checkpoints and in-memory backups bring back both the placed sprites and the scripts' level
 * object. Reload and load replace the level from files, and the level object travels with level
 * files and save games. Summaries read a level's object without touching the caller, and level
 * loads clear the bound particle engine. Restores drop resident segments, so each is followed by
 * MoveCamera(0) before sprites are read; moving to kFarAway and back makes changed segments stream
 * out and in again.
 */
#include "world/level_control/level_control.h"
#include "world/level_files/level_file.h"
#include "world/particles/particle_engine.h"

#include "tests/world/level_test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

using testing::HasSubstr;

namespace
{
// Far enough that the segments around x = 0 leave the resident window and are written back.
constexpr float kFarAway = 768.0f * 40;

class LevelControl : public testing::Test
{
protected:
    LevelTestFolder folder_;
    // Built from the folder's path, so folder_ must be declared first.
    LevelScripts scripts_{folder_.dir()};
};

TEST_F(LevelControl, ACheckpointBringsBackThePlayStateAndTheLevelObject)
{
    TestScene scene("play", &scripts_.host());
    // Going back before any checkpoint keeps the scripts' object.
    scripts_.Run("void set_state()");
    LoadCheckpoint(*scene);
    EXPECT_EQ(scripts_.Text("state"), "7 saved");
    // It still drops the resident segments: they come back at the next update.
    EXPECT_EQ(scene->Segments()->FindSegment(0, 0), nullptr);
    scene.MoveCamera(0);

    scene.Put(1, 1);
    scene.Put(40, 2);
    // Here the flag is false and no name is given; a later test passes true with a slot name and
    // reads that back as a save game.
    SaveCheckpoint(*scene, false, "");
    scripts_.Run("void change_state()");
    scene.Put(1, 3);
    scene.Put(2, 4);
    // A changed segment that streams out and back still goes back to the checkpoint.
    scene.MoveCamera(kFarAway);
    scene.MoveCamera(0);
    // Before the checkpoint is loaded, the segment that streamed out and back still shows the
    // newer sprite 3.
    EXPECT_EQ(scene.SpriteAt(1), 3);

    LoadCheckpoint(*scene);
    EXPECT_EQ(scripts_.Text("state"), "7 saved");
    scene.MoveCamera(0);
    EXPECT_EQ(scene.SpriteAt(1), 1);
    EXPECT_EQ(scene.SpriteAt(2), 0);
    EXPECT_EQ(scene.SpriteAt(40), 2);

    // A later checkpoint replaces the earlier one; loading it twice gives the same state.
    scene.Put(2, 5);
    SaveCheckpoint(*scene, false, "");
    scene.Put(2, 6);
    LoadCheckpoint(*scene);
    scene.MoveCamera(0);
    EXPECT_EQ(scene.SpriteAt(2), 5);
    scene.Put(2, 7);
    LoadCheckpoint(*scene);
    scene.MoveCamera(0);
    // Sprite 7, put after the checkpoint, is undone too, so the first load did not use up the
    // stored checkpoint.
    EXPECT_EQ(scene.SpriteAt(2), 5);
}

TEST_F(LevelControl, ABackupBecomesTheLevelInMemory)
{
    TestScene scene("play", &scripts_.host());
    scripts_.Run("void set_state()");
    // Loading a backup before any is saved leaves the scripts' object as it was.
    LoadBackup(*scene);
    EXPECT_EQ(scripts_.Text("state"), "7 saved");
    scene.MoveCamera(0);

    scene.Put(1, 1);
    SaveBackup(*scene);
    scripts_.Run("void change_state()");
    scene.Put(1, 2);
    scene.Put(3, 3);
    scene.MoveCamera(kFarAway);
    scene.MoveCamera(0);
    EXPECT_EQ(scene.SpriteAt(1), 2);

    LoadBackup(*scene);
    EXPECT_EQ(scripts_.Text("state"), "7 saved");
    scene.MoveCamera(0);
    EXPECT_EQ(scene.SpriteAt(1), 1);
    EXPECT_EQ(scene.SpriteAt(3), 0);
    // The backup is in memory only: the level file was never written.
    EXPECT_FALSE(std::filesystem::exists(folder_.dir() / "content/levels2/play"));
}

TEST_F(LevelControl, ReloadDropsThePlayStateAndLoadReplacesTheLevel)
{
    {
        TestScene scene("first", &scripts_.host());
        scene.Put(1, 1);
        SaveLevel(*scene);
    }
    TestScene scene("first", &scripts_.host());
    scene.Put(1, 2);
    scene.Put(2, 2);
    // ReloadLevel reads the saved file, so the unsaved puts at 1 and 2 are lost.
    ReloadLevel(*scene);
    scene.MoveCamera(0);
    EXPECT_EQ(scene.SpriteAt(1), 1);
    EXPECT_EQ(scene.SpriteAt(2), 0);

    // An absent level loads as an empty level under that name in the game location.
    LoadLevel(*scene, "missing");
    scene.MoveCamera(0);
    EXPECT_EQ(scene->levelName, "missing");
    EXPECT_EQ(scene->levelLocation, LevelLocation::Game);
    EXPECT_EQ(scene.SpriteAt(1), 0);

    LoadLevelUser(*scene, "first");
    EXPECT_EQ(scene->levelLocation, LevelLocation::User);
    scene.MoveCamera(0);
    EXPECT_EQ(scene.SpriteAt(1), 0) << "the user's folder has no level of that name";
}

TEST_F(LevelControl, TheLevelObjectTravelsWithTheLevelFileAndTheSaveGame)
{
    {
        // The object is set before the scene is built and changed after SaveLevel, so the level
        // file holds "7 saved" and the save game holds "99 changed".
        scripts_.Run("void set_state()");
        TestScene scene("carried", &scripts_.host());
        SaveLevel(*scene);
        scripts_.Run("void change_state()");
        SaveCheckpoint(*scene, true, "slot");
    }
    scripts_.Run("void clear_state()");
    // After clear_state, building the scene alone brings back "7 saved", so the level file's
    // object is restored on load.
    TestScene scene("carried", &scripts_.host());
    EXPECT_EQ(scripts_.Text("state"), "7 saved");
    LoadSaveGameInto(*scene, "slot");
    EXPECT_EQ(scripts_.Text("state"), "99 changed");
}

TEST_F(LevelControl, LevelSummariesReadTheLevelObjectIntoTheirOwnGlobal)
{
    scripts_.Run("void set_state()");
    {
        TestScene scene("summary", &scripts_.host());
        scene->levelPicture = {1, 2, 3};
        scene.Put(1, 1);
        SaveLevel(*scene);
    }
    std::vector<uint8_t> level = folder_.Bytes("content/levels2/summary");
    scripts_.Run("void clear_state()");

    TestScene caller("caller", &scripts_.host());
    caller.Put(5, 5);
    caller->nextPropId = 1234;
    // A failed read shows as "not read -1 none".
    const auto summary = [this](const std::string& name) { return scripts_.Text("read_summary", &name); };
    EXPECT_EQ(summary("summary"), "read 7 saved");
    // The calling scene and the level object are untouched.
    EXPECT_EQ(scripts_.Text("state"), "0 ");
    EXPECT_EQ(caller->nextPropId, 1234u);
    EXPECT_EQ(caller.SpriteAt(5), 5);

    std::vector<uint8_t> old = level;
    // Byte 6 set to 42 and byte 5 set to 'F' give files that must be refused; only the bad magic
    // and the missing file are checked for a log message.
    old[6] = 42;
    folder_.Put("content/levels2/v42", old);
    std::vector<uint8_t> badMagic = level;
    badMagic[5] = 'F';
    folder_.Put("content/levels2/diff", badMagic);
    EXPECT_EQ(summary("v42"), "not read -1 none");
    EXPECT_THAT(CaptureLog([&] { EXPECT_EQ(summary("diff"), "not read -1 none"); }),
                HasSubstr("Level data invalid: content/levels2/diff"));
    EXPECT_THAT(CaptureLog([&] { EXPECT_EQ(summary("absent"), "not read -1 none"); }),
                HasSubstr("Failed to open level file.\n"));
    // A name that climbs out of the levels folder is refused, even though it leads to a real
    // level.
    EXPECT_EQ(summary("../content/levels2/summary"), "not read -1 none");

    // Version 43 has no picture to skip: the same level without the picture-size field and bytes.
    std::vector<uint8_t> v43(level.begin(), level.begin() + 44);
    v43[6] = 43;
    // The first 44 bytes are kept; the 4 size bytes and the 3 picture bytes from {1, 2, 3} are
    // skipped, then the rest follows.
    v43.insert(v43.end(), level.begin() + 44 + 4 + 3, level.end());
    folder_.Put("content/levels2/v43", v43);
    EXPECT_EQ(summary("v43"), "read 7 saved");

    // Every cut of the file is read or refused whole, never in part.
    testing::internal::CaptureStderr();
    // Every prefix, from empty to one byte short, must give one of the two whole results; stderr
    // is captured around the loop to hold the logs.
    for (size_t size = 0; size < level.size(); ++size)
    {
        folder_.Put("content/levels2/cut",
                    std::vector<uint8_t>(level.begin(), level.begin() + ptrdiff_t(size)));
        const std::string text = summary("cut");
        EXPECT_TRUE(text == "not read -1 none" || text == "read 7 saved") << size << ": " << text;
    }
    testing::internal::GetCapturedStderr();
}
TEST_F(LevelControl, LoadsAndRestoresClearTheBoundParticleEngine)
{
    TestScene scene("particles", &scripts_.host());
    // The extra AddRef keeps the engine alive after the scene lets go of it, and the Release at
    // the end drops it.
    auto* particles = new qo_particle_engine(nullptr, nullptr, nullptr, nullptr, "particles");
    particles->AddRef(); // the test's own, beside the one the scene takes over
    scene->set_particle_engine(particles);
    // Each call adds one emitter and returns the count, so the asserted counts show what the
    // previous load left behind.
    const auto emitters = [&]
    {
        particles->add_emitter(10, 10, 5, 5, 19, 1, 0);
        return particles->get_emitter_count();
    };
    ASSERT_EQ(emitters(), 1u);
    SaveBackup(*scene);
    ASSERT_EQ(emitters(), 2u);
    LoadCheckpoint(*scene);
    EXPECT_EQ(particles->get_emitter_count(), 2u) << "a checkpoint keeps them";
    LoadBackup(*scene);
    // Unlike a checkpoint, a backup load empties the emitters, and reload and load below do the
    // same.
    EXPECT_EQ(particles->get_emitter_count(), 0u);
    ASSERT_EQ(emitters(), 1u);
    ReloadLevel(*scene);
    EXPECT_EQ(particles->get_emitter_count(), 0u);
    ASSERT_EQ(emitters(), 1u);
    LoadLevel(*scene, "other");
    EXPECT_EQ(particles->get_emitter_count(), 0u);
    scene->set_particle_engine(nullptr);
    particles->Release();
}
} // namespace
