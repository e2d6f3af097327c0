/*
 * Tests the level file format end to end. Hand-built byte images pin the layout of the header, the
 * metadata block, the picture and the bit-packed offset table, while round trips through
 * SaveLevel, ReadLevel and WriteLevel check that saving is byte-stable. Other cases cover the
 * folder each level location maps to, the scrambled hidden level, save games that store only
 * changed state, refused names, versions and metadata, and the level hash as identity. Damaged
 * input, whether a truncated prefix, random bit flips or forged counts, must fail without leaving
 * blocks in the store. Each test gets its own LevelTestFolder, and a file saved by one TestScene
 * is read back by a later one built with the same name.
 */
#include "core/bit_stream.h"
#include "wire/level_hash.h"
#include "world/level_control/level_control.h"
#include "world/level_files/level_file.h"
#include "world/level_files/level_file_io.h"
#include "world/level_files/level_metadata.h"
#include "world/segment_records/level_segment_blob.h"

#include "tests/world/level_test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <random>

using testing::HasSubstr;

namespace
{
// Little-endian fields, as the bit stream writes whole bytes.
void Append(std::vector<uint8_t>& out, uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}
// Copies the text without its terminating zero, so each six-letter magic takes exactly six bytes.
void Append(std::vector<uint8_t>& out, const char* text)
{
    out.insert(out.end(), text, text + std::strlen(text));
}

// The four 32-bit words of the metadata block, in file order: next entity uid, next prop id,
// levelValueA and the store word. The first test expects these defaults back.
struct Words
{
    uint32_t uid = 20, prop = 200, valueA = 3, store = 5;
};

// Magic through the picture, byte by byte; the persisted object and what follows are the caller's.
std::vector<uint8_t> Head(const char* magic, uint16_t version, uint32_t segments,
                          const std::vector<uint8_t>& picture, Words words = {}, uint32_t fileSize = 0)
{
    std::vector<uint8_t> out;
    Append(out, magic);
    Append(out, version, 2);
    // The file size sits at byte 8 and the segment count at byte 12. Head leaves the size 0 unless
    // told otherwise, and the offset-table test reads successfully with it still 0.
    Append(out, fileSize, 4);
    Append(out, segments, 4);
    Append(out, "VX_MTD");
    Append(out, 4, 2);
    // The length counts the 28 bytes of the metadata block itself, the picture size field and
    // picture from version 44 on, and the one-byte persisted object. For version 44 with no
    // picture that is 28 + 4 + 0 + 1 = 33; for version 43 it is 29.
    const uint32_t middle = 28 + (version >= 44 ? 4 + uint32_t(picture.size()) : 0) + 1;
    Append(out, middle, 4);
    Append(out, words.uid, 4);
    Append(out, words.prop, 4);
    Append(out, words.valueA, 4);
    Append(out, words.store, 4);
    if (version >= 44)
    {
        // The picture size lands at byte 16 + 28 = 44, where the save-game and forged-count tests
        // look for it.
        Append(out, picture.size(), 4);
        out.insert(out.end(), picture.begin(), picture.end());
    }
    return out;
}

// The level above with no segments: the persisted object is its end tag, 4 zero bits, in a byte of its own.
std::vector<uint8_t> EmptyLevel(uint16_t version = 44, const std::vector<uint8_t>& picture = {})
{
    std::vector<uint8_t> out = Head("VX_LVL", version, 0, picture);
    out.push_back(0);
    uint32_t size = uint32_t(out.size());
    // Patches the total length into the file-size field at byte 8; for the default call that is 49
    // bytes.
    std::memcpy(out.data() + 8, &size, 4);
    return out;
}

// A stored block of one scene tile at (x, 0), as the segment records write it.
SegmentBlob BlockWithTile(int x, int sprite)
{
    qo_scene::Services none;
    qo_scene* level = new qo_scene(none, 21, 25, "source");
    level->update();
    level->set_tile(x, 0, 19, true, 0, 1, uint8_t(sprite), 0);
    // After SaveBackup, the block holding the tile is the one reporting blobs. If several did, the
    // last one visited would be returned.
    level->Segments()->SaveBackup();
    SegmentBlob blob;
    for (const auto& [key, block] : level->Segments()->Store().LevelMap())
    {
        if (block->HasBlobs())
            blob = DeflateSegment(*block);
    }
    // The scene was created with new and is released here; the returned blob is used after it.
    level->Release();
    return blob;
}

// Blocks of the level map that hold anything (streaming makes empty ones as it goes).
size_t StoredBlocks(const TestScene& scene)
{
    size_t count = 0;
    for (const auto& [key, block] : scene->Segments()->Store().LevelMap())
        count += block->HasBlobs() ? 1 : 0;
    return count;
}

// The fixture gives each test a fresh folder, which the relative level paths below resolve
// against.
class LevelFile : public testing::Test
{
protected:
    LevelTestFolder folder_;
};

TEST_F(LevelFile, AnEmptyLevelAssembledByteByByteReadsAndIsWrittenTheSame)
{
    const std::vector<uint8_t> bytes = EmptyLevel();
    // 16 header bytes, 28 metadata bytes, the 4-byte empty picture size and 1 byte holding the end
    // tag.
    ASSERT_EQ(bytes.size(), 16u + 28u + 4u + 1u);
    TestScene scene("empty");
    // The last argument false reads level data; true, used further down, reads a save game.
    ASSERT_TRUE(ReadLevel(*scene, bytes.data(), bytes.size(), false));
    EXPECT_EQ(scene->nextEntityUid, 20u);
    EXPECT_EQ(scene->nextPropId, 200u);
    EXPECT_EQ(scene->levelValueA, 3u);
    EXPECT_EQ(scene->Segments()->Store().storeWord, 5u);
    EXPECT_TRUE(scene->levelPicture.empty());
    EXPECT_EQ(StoredBlocks(scene), 0u);

    // Nothing follows the persisted object but the rest of its byte.
    const SegmentBlob written = WriteLevel(*scene, false);
    ASSERT_TRUE(written);
    // The written level must equal the hand-assembled bytes, padding bits included.
    EXPECT_EQ(std::vector<uint8_t>(written.Data(), written.Data() + written.Size()), bytes);
}

TEST_F(LevelFile, TheOffsetTableStartsMidByteAndTheBlobsAfterIt)
{
    const SegmentBlob left = BlockWithTile(-3, 4);
    const SegmentBlob right = BlockWithTile(5, 6);
    ASSERT_TRUE(left && right);
    // Two offsets from bit 4 of the persisted object's byte, then the blob area at 16 + M + 8.
    std::vector<uint8_t> bytes = Head("VX_LVL", 44, 2, {});
    bytes.push_back(0);
    // Offsets are relative to the start of the blob area: the left blob at 0, the right one
    // straight after it.
    const uint32_t offsets[2] = {0, uint32_t(left.Size())};
    for (uint32_t offset : offsets)
    {
        for (int i = 0; i < 4; ++i)
        {
            // Each offset byte straddles a byte boundary. Its low nibble fills the upper half of
            // the current last byte and its high nibble starts a new byte, so 0x34 ORs 0x40 into
            // the last byte and pushes 0x03. After eight such bytes, the upper four bits of the
            // final byte are padding.
            bytes.back() |= uint8_t((offset >> (8 * i)) << 4);
            bytes.push_back(uint8_t((offset >> (8 * i)) >> 4));
        }
    }
    bytes.insert(bytes.end(), left.Data(), left.Data() + left.Size());
    bytes.insert(bytes.end(), right.Data(), right.Data() + right.Size());
    // 33 is the metadata length M with the tag byte included; the 4 tag bits plus 64 offset bits
    // need the tag byte and 8 more.
    ASSERT_EQ(bytes.size(), 16u + 33u + 8u + left.Size() + right.Size());

    TestScene scene("two");
    ASSERT_TRUE(ReadLevel(*scene, bytes.data(), bytes.size(), false));
    // The sprites are probed after a reset and a camera move to 0; x = 0 holds no tile, so it must
    // read sprite 0.
    scene->Segments()->Reset();
    scene.MoveCamera(0);
    EXPECT_EQ(scene.SpriteAt(-3), 4);
    EXPECT_EQ(scene.SpriteAt(5), 6);
    EXPECT_EQ(scene.SpriteAt(0), 0);
}

TEST_F(LevelFile, SavedLoadedAndSavedAgainIsByteIdentical)
{
    const std::vector<uint8_t> picture = {0x89, 'P', 'N', 'G', 1, 2, 3};
    // The coordinates take both signs up to ±200 on each axis and include the neighbours 15 and
    // 16.
    const std::pair<int, int> tiles[] = {{-200, 0}, {-20, 3},   {-1, -1}, {0, 0},
                                         {15, 200}, {16, -200}, {200, 4}};
    {
        LevelScripts scripts(folder_.dir());
        // set_state gives the script host state that is saved with the level and comes back on
        // load as "7 saved".
        scripts.Run("void set_state()");
        TestScene scene("round", &scripts.host());
        for (const auto& [x, y] : tiles)
            scene.Put(x, 10 + (x & 7), y);
        scene->nextEntityUid = 500;
        scene->nextPropId = 600;
        scene->levelValueA = 9;
        scene->levelPicture = picture;
        SaveLevel(*scene);
    }
    {
        // A new level saves the scene's starting words and reads them back.
        TestScene fresh("fresh");
        SaveLevel(*fresh);
    }
    // Even an untouched new level is written out as a file.
    ASSERT_FALSE(folder_.Bytes("content/levels2/fresh").empty());
    // Building a TestScene with the same name loads the file just saved.
    TestScene fresh("fresh");
    EXPECT_EQ(fresh->levelValueA, 1u);
    EXPECT_EQ(fresh->nextEntityUid, 11u);
    EXPECT_EQ(fresh->nextPropId, 111u);
    EXPECT_EQ(fresh->levelLocation, LevelLocation::Game);

    const std::vector<uint8_t> first = folder_.Bytes("content/levels2/round");
    ASSERT_GT(first.size(), 60u);
    EXPECT_EQ(std::string(first.begin(), first.begin() + 6), "VX_LVL");

    LevelScripts scripts(folder_.dir());
    // A second script host sees the saved state only through the level file.
    TestScene scene("round", &scripts.host());
    EXPECT_EQ(scripts.Text("state"), "7 saved");
    EXPECT_EQ(scene->nextEntityUid, 500u);
    EXPECT_EQ(scene->nextPropId, 600u);
    EXPECT_EQ(scene->levelValueA, 9u);
    EXPECT_EQ(scene->levelPicture, picture);
    scene.MoveCamera(0);
    for (const auto& [x, y] : tiles)
        EXPECT_EQ(scene.SpriteAt(x, y), 10 + (x & 7)) << x << ", " << y;
    SaveLevel(*scene);
    // Saving the loaded scene again must reproduce the first file byte for byte.
    EXPECT_EQ(folder_.Bytes("content/levels2/round"), first);
}

TEST_F(LevelFile, OldAndNewVersions)
{
    const std::vector<uint8_t> picture = {1, 2, 3, 4, 5};
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        bool read;
        std::vector<uint8_t> picture;
    };
    const Case cases[] = {
        {"version 44 with a picture", EmptyLevel(44, picture), true, picture},
        {"version 44 without one", EmptyLevel(44), true, {}},
        {"version 43 has no picture field", EmptyLevel(43), true, {}},
        {"version 45 is read as 44", EmptyLevel(45, picture), true, picture},
        {"version 42 is refused", EmptyLevel(42), false, {}},
    };
    for (const Case& c : cases)
    {
        TestScene scene("versions");
        // The picture is set to {9} first, so each case shows the read replaced it; the refused
        // version 42 also leaves it empty.
        scene->levelPicture = {9};
        std::string log;
        bool read = false;
        log = CaptureLog([&] { read = ReadLevel(*scene, c.bytes.data(), c.bytes.size(), false); });
        EXPECT_EQ(read, c.read) << c.name;
        EXPECT_EQ(scene->levelPicture, c.picture) << c.name;
        // No case logs anything, the refusal of version 42 included.
        EXPECT_EQ(log, "") << c.name;
        if (c.read)
        {
            // 200 is the prop id default of Words.
            EXPECT_EQ(scene->nextPropId, 200u) << c.name;
        }
    }
}

TEST_F(LevelFile, AMissingLevelGivesAnEmptyWorldAndBadNamesAreRefused)
{
    TestScene missing("no such level");
    EXPECT_EQ(missing->levelName, "no such level");
    EXPECT_EQ(StoredBlocks(missing), 0u);
    // A missing level keeps the starting uid 11 of a new scene.
    EXPECT_EQ(missing->nextEntityUid, 11u);

    // These cover parent traversal, a leading dot, a path separator and the empty name.
    for (const char* name : {"../escape", ".hidden", "a/b", ""})
    {
        TestScene scene("x");
        scene->levelName = name;
        scene.Put(1, 5);
        // Saving must both fail and log a message.
        EXPECT_FALSE(CaptureLog([&] { EXPECT_FALSE(SaveLevelFile(*scene)); }).empty()) << name;
        EXPECT_FALSE(LoadLevelFile(*scene)) << name;
    }
    // "../escape" from content/levels2 would resolve to content/escape; nothing may appear there.
    EXPECT_FALSE(std::filesystem::exists(folder_.dir() / "content" / "escape"));
}

TEST_F(LevelFile, LevelsLiveInTheFolderOfTheirLocation)
{
    struct Case
    {
        LevelLocation location;
        std::filesystem::path file;
    };
    const Case cases[] = {
        {LevelLocation::Game, folder_.dir() / "content/levels2/place"},
        {LevelLocation::Downloaded, folder_.dir() / "data/Ravelwick/user/levels/place"},
        {LevelLocation::User, folder_.dir() / "data/Ravelwick/user/level_src/place"},
        {LevelLocation::Extra, folder_.dir() / "content/levels3/place"},
    };
    for (const Case& c : cases)
    {
        {
            TestScene scene("place");
            scene->levelLocation = c.location;
            // location + 1 gives each case a distinct, nonzero sprite.
            scene.Put(2, static_cast<int>(c.location) + 1);
            SaveLevel(*scene);
        }
        ASSERT_TRUE(std::filesystem::is_regular_file(c.file)) << c.file;
        TestScene scene("other");
        // The load goes into a scene with another name, so the tile can only come from the file in
        // that location's folder.
        LoadLevelFrom(*scene, "place", c.location);
        scene.MoveCamera(0);
        EXPECT_EQ(scene.SpriteAt(2), static_cast<int>(c.location) + 1) << c.file;
    }
}

TEST_F(LevelFile, TheHiddenLevelIsKeptScrambledAmongTheSprites)
{
    {
        TestScene scene("fxdcwtovgtnmmyq");
        scene.Put(4, 44);
        SaveLevel(*scene);
    }
    const std::vector<uint8_t> plain = folder_.Bytes("content/levels2/fxdcwtovgtnmmyq");
    const std::vector<uint8_t> scrambled = folder_.Bytes("content/sprites/tile6");
    // The scrambled copy keeps the size of the plain file, but its bytes differ.
    ASSERT_EQ(plain.size(), scrambled.size());
    EXPECT_NE(plain, scrambled);

    TestScene scene("other");
    scene->levelLocation = LevelLocation::User;
    // Loading by this name from User yields the hidden level, and the scene's location switches to
    // Game.
    LoadLevelFrom(*scene, "qcgk jpmi qecl whjz", LevelLocation::User);
    EXPECT_EQ(scene->levelLocation, LevelLocation::Game);
    scene.MoveCamera(0);
    EXPECT_EQ(scene.SpriteAt(4), 44);
}

TEST_F(LevelFile, SaveGamesHoldOnlyThePlayState)
{
    {
        TestScene scene("base");
        scene.Put(1, 11);
        scene.Put(-40, 12);
        SaveLevel(*scene);
    }
    {
        TestScene scene("base");
        scene.Put(1, 21);
        SaveCheckpoint(*scene, true, "slot_1");
    }
    const std::vector<uint8_t> diff = folder_.Bytes("data/Ravelwick/user/save/slot_1");
    // The file must be longer than the 16-byte header plus the 33-byte metadata length.
    ASSERT_GT(diff.size(), 16u + 33u);
    EXPECT_EQ(std::string(diff.begin(), diff.begin() + 6), "VX_LDF");
    // Set to 1 first, so the check passes only if the file really holds 0.
    uint32_t pictureSize = 1;
    // A save game carries its picture size field at byte 44, as level files do, and stores no
    // picture.
    std::memcpy(&pictureSize, diff.data() + 44, 4);
    EXPECT_EQ(pictureSize, 0u);

    TestScene scene("base");
    scene.MoveCamera(0);
    EXPECT_EQ(scene.SpriteAt(1), 11);
    const uint32_t* id = scene->Segments()->Store().levelId;
    // The ids are copied before the load because id points into the store, and the load could
    // change what it points at.
    const uint32_t levelId[2] = {id[0], id[1]};
    LoadSaveGameInto(*scene, "slot_1");
    scene.MoveCamera(0);
    EXPECT_EQ(scene.SpriteAt(1), 21);
    // The tile untouched by the checkpoint still comes from the level, since the save game only
    // overlays changes.
    EXPECT_EQ(scene.SpriteAt(-40), 12);
    // The scores of a saved game are still the level's.
    EXPECT_EQ(id[0], levelId[0]);
    EXPECT_EQ(id[1], levelId[1]);

    // A level file is no save game, nor the other way round; neither leaves anything behind.
    const std::vector<uint8_t> level = folder_.Bytes("content/levels2/base");
    // Reading a level file as a save game must log and leave the change map empty.
    EXPECT_THAT(CaptureLog([&] { EXPECT_FALSE(ReadLevel(*scene, level.data(), level.size(), true)); }),
                HasSubstr("Level diff invalid: base\n"));
    EXPECT_TRUE(scene->Segments()->Store().ChangeMap().empty());
    // Reading a save game as a level must log and leave the level map empty.
    EXPECT_THAT(CaptureLog([&] { EXPECT_FALSE(ReadLevel(*scene, diff.data(), diff.size(), false)); }),
                HasSubstr("Level data invalid: base\n"));
    EXPECT_TRUE(scene->Segments()->Store().LevelMap().empty());
}

TEST_F(LevelFile, ABadMetadataBlockFailsTheLoad)
{
    struct Case
    {
        const char* name;
        size_t at;
        uint8_t value;
        const char* log;
    };
    const Case cases[] = {
        {"magic", 16 + 3, 'X', "Level metadata invalid!\n"},
        {"version 1", 16 + 6, 1, "Level metadata out of date!.\n"},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> bytes = EmptyLevel();
        bytes[c.at] = c.value;
        TestScene scene("meta");
        bool read = true;
        EXPECT_EQ(CaptureLog([&] { read = ReadLevel(*scene, bytes.data(), bytes.size(), false); }), c.log);
        EXPECT_FALSE(read) << c.name;
        // A failed level read resets the words to 0, 0 and 1, not to the starting words of a new
        // scene.
        EXPECT_EQ(scene->nextEntityUid, 0u) << c.name;
        EXPECT_EQ(scene->nextPropId, 0u) << c.name;
        EXPECT_EQ(scene->levelValueA, 1u) << c.name;
    }

    // A refused save game leaves the words of the level it was read for.
    std::vector<uint8_t> diff = EmptyLevel();
    std::memcpy(diff.data(), "VX_LDF", 6);
    diff[16 + 3] = 'X';
    TestScene scene("meta");
    scene->nextPropId = 777;
    CaptureLog([&] { EXPECT_FALSE(ReadLevel(*scene, diff.data(), diff.size(), true)); });
    EXPECT_EQ(scene->nextPropId, 777u);
}

// A level with two blocks, a picture and a persisted object, as the game writes it.
std::vector<uint8_t> RichLevel(const LevelTestFolder& folder)
{
    {
        LevelScripts scripts(folder.dir());
        scripts.Run("void set_state()");
        TestScene scene("rich", &scripts.host());
        scene.Put(-5, 1);
        scene.Put(7, 2, 3);
        scene->levelPicture = {1, 2, 3, 4, 5, 6, 7, 8, 9};
        SaveLevel(*scene);
        // And a save game of a later state of it.
        scene.Put(-5, 3);
        scene.Put(300, 4);
        SaveCheckpoint(*scene, true, "rich_save");
    }
    return folder.Bytes("content/levels2/rich");
}

TEST_F(LevelFile, EveryTruncatedPrefixFailsCleanlyAndLeavesTheWorldEmpty)
{
    const std::vector<uint8_t> level = RichLevel(folder_);
    const std::vector<uint8_t> save = folder_.Bytes("data/Ravelwick/user/save/rich_save");
    LevelScripts scripts(folder_.dir());
    TestScene scene("rich", &scripts.host());
    // Loading the save game first fills the change map, so each failed read below must actively
    // empty it.
    ASSERT_TRUE(ReadLevel(*scene, save.data(), save.size(), true));
    ASSERT_FALSE(scene->Segments()->Store().ChangeMap().empty());
    scripts.Run("void clear_state()");
    // Stderr is captured only to silence the logs of hundreds of failing reads.
    testing::internal::CaptureStderr();
    for (const bool isDiff : {false, true})
    {
        const std::vector<uint8_t>& bytes = isDiff ? save : level;
        // Prefixes run from zero bytes to one byte short of the whole file.
        for (size_t size = 0; size < bytes.size(); ++size)
        {
            const std::vector<uint8_t> prefix(bytes.begin(), bytes.begin() + ptrdiff_t(size));
            EXPECT_FALSE(ReadLevel(*scene, prefix.data(), prefix.size(), isDiff)) << size;
            SegmentStore& store = scene->Segments()->Store();
            EXPECT_TRUE(isDiff ? store.ChangeMap().empty() : store.LevelMap().empty()) << size;
        }
    }
    testing::internal::GetCapturedStderr();
    // The scripts' object is only read from a sound file.
    EXPECT_EQ(scripts.Text("state"), "0 ");
}

TEST_F(LevelFile, RandomBitFlipsNeverCrashOrHang)
{
    const std::vector<uint8_t> level = RichLevel(folder_);
    const std::vector<uint8_t> save = folder_.Bytes("data/Ravelwick/user/save/rich_save");
    LevelScripts scripts(folder_.dir());
    TestScene scene("rich", &scripts.host());
    // A fixed seed makes the damaged inputs the same on every run.
    std::mt19937 random(20261212);
    testing::internal::CaptureStderr();
    for (int round = 0; round < 4000; ++round)
    {
        // Even rounds damage the level file and odd rounds the save game.
        const bool isDiff = round % 2 == 1;
        std::vector<uint8_t> damaged = isDiff ? save : level;
        const int flips = 1 + int(random() % 4);
        for (int i = 0; i < flips; ++i)
        {
            // The bit index covers the whole buffer, headers and compressed blobs alike.
            const size_t bit = random() % (damaged.size() * 8);
            damaged[bit / 8] ^= uint8_t(1u << (bit % 8));
        }
        if (ReadLevel(*scene, damaged.data(), damaged.size(), isDiff))
        {
            // Whatever was accepted is a world that can be played and written again.
            scene->Segments()->Reset();
            // The camera moves to 0, 768 or 1536 and back to 0, streaming an accepted world in and
            // out.
            scene.MoveCamera(float(round % 3) * 768.0f);
            scene.MoveCamera(0.0f);
            EXPECT_TRUE(WriteLevel(*scene, isDiff));
        }
    }
    testing::internal::GetCapturedStderr();
}

TEST_F(LevelFile, ForgedCountsAndOffsetsAreRefused)
{
    const std::vector<uint8_t> bytes = RichLevel(folder_);
    struct Case
    {
        const char* name;
        size_t at;
        uint32_t value;
    };
    // The segment count sits at byte 12; the picture size at 44.
    const Case cases[] = {
        {"huge segment count", 12, 0xFFFFFFFFu},
        {"one segment more", 12, 3},
        {"huge picture", 44, 0x7FFFFFFFu},
        {"picture past the end", 44, uint32_t(bytes.size())},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> damaged = bytes;
        // The host's 4-byte value overwrites the little-endian field.
        std::memcpy(damaged.data() + c.at, &c.value, 4);
        TestScene scene("forged");
        testing::internal::CaptureStderr();
        EXPECT_FALSE(ReadLevel(*scene, damaged.data(), damaged.size(), false)) << c.name;
        testing::internal::GetCapturedStderr();
        // No block of the forged file may be left in the store.
        EXPECT_TRUE(scene->Segments()->Store().LevelMap().empty()) << c.name;
    }
}

TEST_F(LevelFile, TheLevelHashIsTheIdentityOfTheBytes)
{
    const std::vector<uint8_t> bytes = RichLevel(folder_);
    TestScene scene("rich");
    const uint32_t* id = scene->Segments()->Store().levelId;
    const LevelHash hash = HashLevelBytes(bytes.data(), bytes.size());
    // The stored level id is the hash of the level file's bytes, low word first.
    EXPECT_EQ(id[0], hash.lo);
    EXPECT_EQ(id[1], hash.hi);
    EXPECT_EQ(LevelIdentityOfFile("content/levels2/rich"), LevelIdentityText(hash));
    EXPECT_EQ(LevelIdentityOfFile("content/levels2/none"), "");
    // levels3 is searched first and has no "rich", so the identity comes from levels2.
    EXPECT_EQ(LevelIdentityInFolders({"content/levels3", "content/levels2"}, "rich"),
              LevelIdentityText(hash));
    // A name climbing out of the folder yields no identity.
    EXPECT_EQ(LevelIdentityInFolders({"content/levels2"}, "../levels2/rich"), "");

    std::vector<uint8_t> changed = bytes;
    changed.back() ^= 1;
    const LevelHash other = HashLevelBytes(changed.data(), changed.size());
    EXPECT_TRUE(other.lo != hash.lo || other.hi != hash.hi);
    // Dropping the last byte also changes the hash.
    const LevelHash longer = HashLevelBytes(bytes.data(), bytes.size() - 1);
    EXPECT_TRUE(longer.lo != hash.lo || longer.hi != hash.hi);

    // A pinned level takes its pinned identity.
    const char* pinned = "pinned level";
    const LevelHash replaced = HashLevelBytes(reinterpret_cast<const uint8_t*>(pinned), std::strlen(pinned));
    EXPECT_EQ(LevelIdentityText(replaced), "0000000100000001");
}
} // namespace
