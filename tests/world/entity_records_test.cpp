/*
 * Tests that script entities flagged to persist are written into segment records when their
 * segment streams out, and rebuilt from those records when it streams back. They cover change
 * blocks, level blocks, a deflated blob written to a file, and saved level files. The fixture
 * compiles kSource with the world registered, makes the scene in SetUp and calls script functions
 * through fresh contexts. Tests move the camera 100 segments of 768 units away and back to make
 * segment (0, 0) leave and return. TearDown drops the scene, collects garbage and expects nothing
 * left alive.
 */
#include "core/bit_stream.h"
#include "script/entity_record.h"
#include "script/persist_codec.h"
#include "world/level_control/level_control.h"
#include "world/segment_records/entity_records.h"
#include "world/segment_records/level_segment_blob.h"
#include "world/segment_records/segment_header.h"
#include "world/segment_records/segment_writer.h"
#include "world/segments/level_segment.h"

#include "tests/script/persist_test_host.h"
#include "tests/world/entity_test_world.h"

#include <fstream>
#include <iterator>

using namespace AngelScript;

namespace
{
// Entity classes in the script dialect. Each constructor counts itself, so a test sees what a reader built.
const std::string kSource = "int built = 0;\n"
                            "// Off: the class leaves the persist flag to whoever adds the entity, as many game "
                            "classes do.\n"
                            "bool constructor_persists = true;\n" +
                            EntityClass("enemy_wolf", "    persist int life_max;\n    persist string name;", "",
                                        "built++; if (constructor_persists) self.set_stream_persist(true);") +
                            R"(
class lamp
{
    int spare0; int spare; float x; float y; float rotation; int layer; int face; int face_v; bool flip;
    lamp() { built++; }
}
qo_scene@ scene;
enemy_wolf@ wolf(float x, float y, int life, const string &in name)
{
    enemy_wolf w; w.x = x; w.y = y; w.life_max = life; w.name = name; w.face = -1; w.flip = true;
    scene.add_entity_streaming(w.self, true);
    return w;
}
void make_scene() { @scene = qo_scene(21, 25, "level"); scene.update(); }
void move_camera(float x) { camera c = scene.camera; c.x = x; scene.set_camera(c); scene.update(); scene.process_pending(); }
void step() { scene.process_pending(); }
string describe(uint uid)
{
    enemy_wolf@ w = cast<enemy_wolf>(scene.get_entity_by_uid(uid));
    if (w is null) return "none";
    return w.x + " " + w.y + " " + w.face + " " + (w.flip ? "flip" : "-") + " " + w.life_max + " " + w.name
         + " " + w.self.uid;
}
void kill(uint uid)
{
    enemy_wolf@ w = cast<enemy_wolf>(scene.get_entity_by_uid(uid));
    scene.remove_entity(w.self);
    scene.process_pending();
}
void rename(uint uid, bool forget)
{
    enemy_wolf@ w = cast<enemy_wolf>(scene.get_entity_by_uid(uid));
    w.name = "renamed";
    if (forget) w.self.set_stream_persist(false);
}
void drop_scene() { @scene = null; }
)";

class EntityRecords : public testing::Test
{
protected:
    void SetUp() override
    {
        // An ASSERT here only returns from SetUp, and gtest then skips the test body.
        host_ = folder_.Host(kSource, RegisterWorld);
        ASSERT_NE(host_->GetModule(), nullptr);
        // Makes the scene and runs its first update, so the segments around the origin are
        // streamed in before any wolf is added.
        Run("void make_scene()");
    }

    void TearDown() override
    {
        // Nulling the script's only handle to the scene must come first; otherwise the full
        // collection below would still see it and its entities as reachable.
        Run("void drop_scene()");
        host_->CollectGarbageFull();
        AngelScript::asUINT alive = 0;
        host_->GetEngine()->GetGCStatistics(&alive);
        EXPECT_EQ(alive, 0u) << "objects left alive";
    }

    // ASSERT_NE returns only from this helper, while the EXPECT on Execute lets the test go on
    // after a script exception.
    void Run(const std::string& declaration, const std::function<void(asIScriptContext*)>& arguments = {})
    {
        asIScriptFunction* function = host_->GetModule()->GetFunctionByDecl(declaration.c_str());
        ASSERT_NE(function, nullptr) << declaration;
        asIScriptContext* context = host_->GetEngine()->CreateContext();
        context->Prepare(function);
        // Arguments must be set between Prepare and Execute, which is why they come in as a
        // callback.
        if (arguments)
            arguments(context);
        EXPECT_EQ(context->Execute(), asEXECUTION_FINISHED) << declaration;
        context->Release();
    }

    // The lambda captures name by reference, which is enough because Run executes synchronously.
    void Wolf(float x, float y, int life, const std::string& name)
    {
        Run("enemy_wolf@ wolf(float, float, int, const string &in)",
            [&](asIScriptContext* context)
            {
                context->SetArgFloat(0, x);
                context->SetArgFloat(1, y);
                // life travels as its 32-bit pattern, so a negative value keeps its
                // two's-complement bits.
                context->SetArgDWord(2, uint32_t(life));
                context->SetArgObject(3, const_cast<std::string*>(&name));
            });
    }

    void MoveCamera(float x)
    {
        Run("void move_camera(float)", [&](asIScriptContext* context) { context->SetArgFloat(0, x); });
    }

    // Yields "x y face flip life name uid", or "none" when no wolf with that uid is in the scene.
    std::string Describe(uint32_t uid)
    {
        asIScriptFunction* function = host_->GetModule()->GetFunctionByDecl("string describe(uint)");
        asIScriptContext* context = host_->GetEngine()->CreateContext();
        context->Prepare(function);
        context->SetArgDWord(0, uid);
        context->Execute();
        std::string text = *static_cast<std::string*>(context->GetReturnObject());
        context->Release();
        return text;
    }

    // Index 0 is `built` because it is the first global declared in kSource.
    int Built() { return *static_cast<int*>(host_->GetModule()->GetAddressOfGlobalVar(0)); }

    // Reads the scene handle straight out of the script global, so it follows each make_scene; it
    // is null after drop_scene.
    qo_scene* Scene()
    {
        return *static_cast<qo_scene**>(
            host_->GetModule()->GetAddressOfGlobalVar(host_->GetModule()->GetGlobalVarIndexByName("scene")));
    }

    // Declared before host_, so it is destroyed after the host that uses its folder.
    PersistTestFolder folder_;
    std::unique_ptr<ScriptHost> host_;
};

TEST_F(EntityRecords, AnEntityTravelsThroughItsSegmentAndBack)
{
    Wolf(100.5f, 200.25f, 5, "grey");
    Run("void step()");
    // The first wolf gets uid 11 and a second gets 12; face -1 and flip come from wolf().
    ASSERT_EQ(Describe(11), "100.5 200.25 -1 flip 5 grey 11");
    const int built = Built();

    // Far away, the segment is written back and its entity leaves the scene.
    MoveCamera(100 * 768);
    EXPECT_EQ(Describe(11), "none");
    // Write-back for segment (0, 0) lands in its change block, slot 0.
    LevelSegment* changes = Scene()->Segments()->Store().FindChangeBlock(0, 0);
    ASSERT_NE(changes, nullptr);
    SegmentHeader header;
    ASSERT_TRUE(ReadSegmentHeader(changes->Slot(0).Data(), changes->Slot(0).Size(), header));
    EXPECT_EQ(header.kinds, uint32_t(kKindEntities));
    // The 5 is a per-class weight, not life_max: the second test removes a wolf of life 9 and
    // counts -5.
    EXPECT_EQ(header.counters.enemies, 5);

    // Back again: the entity is built anew from its record, with its uid, position and members.
    MoveCamera(0);
    // Exactly one constructor ran, so the record rebuilt the wolf instead of keeping the old one.
    EXPECT_EQ(Built(), built + 1);
    EXPECT_EQ(Describe(11), "100.5 200.25 -1 flip 5 grey 11");
}

TEST_F(EntityRecords, ARemovedStoredEntityLeavesAMarkThatRemovesIt)
{
    Wolf(100, 100, 9, "a");
    Wolf(300, 100, 3, "b");
    Run("void step()");
    // The play state becomes the level: both entities stored whole in the level block.
    Scene()->Segments()->SaveBackup();
    Scene()->Segments()->Store().ClearChangeMap();

    Run("void kill(uint)", [](asIScriptContext* context) { context->SetArgDWord(0, 11); });
    MoveCamera(100 * 768);
    const SegmentBlob& blob = Scene()->Segments()->Store().FindChangeBlock(0, 0)->Slot(0);
    SegmentHeader header;
    ASSERT_TRUE(ReadSegmentHeader(blob.Data(), blob.Size(), header));
    // The unchanged entity is left out; the removed one is a 4-byte mark taking its weight off.
    EXPECT_EQ(header.kinds, uint32_t(kKindEntities));
    // Only the removal mark follows the header; the unchanged wolf at uid 12 adds no bytes.
    EXPECT_EQ(blob.Size(), kSegmentHeaderBytes + 2 + 4);
    EXPECT_EQ(header.counters.enemies, -5); // the table's life of a wolf

    const int built = Built();
    MoveCamera(0);
    // Both come from the level's blob; the change on top takes the removed one out again.
    EXPECT_EQ(Built(), built + 2);
    EXPECT_EQ(Describe(11), "none");
    EXPECT_EQ(Describe(12), "300 100 -1 flip 3 b 12");
}

TEST_F(EntityRecords, EntitiesSurviveTheLevelBlockThroughAFile)
{
    Wolf(-500, 40, 7, "far");
    Run("void step()");
    Scene()->Segments()->SaveBackup();
    // x = -500 lies in segment column -1.
    LevelSegment* level = Scene()->Segments()->Store().FindLevelBlock(-1, 0);
    ASSERT_NE(level, nullptr);
    const SegmentBlob stored = DeflateSegment(*level);
    ASSERT_TRUE(stored);
    const std::filesystem::path path = folder_.dir().path() / "block";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(stored.Data()), std::streamsize(stored.Size()));

    // A fresh level reads the block from the file.
    Run("void make_scene()");
    // The camera goes far first, so segment (-1, 0) is not streamed in while its block is filled
    // from the bytes.
    MoveCamera(100 * 768);
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    LevelSegment& block = Scene()->Segments()->Store().LevelBlock(-1, 0);
    ASSERT_TRUE(ReadSegment(block, bytes.data(), bytes.size()));
    // Filling the block builds nothing yet; the wolf appears only when its segment streams in.
    EXPECT_EQ(Describe(11), "none");
    MoveCamera(0);
    EXPECT_EQ(Describe(11), "-500 40 -1 flip 7 far 11");
}

TEST_F(EntityRecords, EntitiesSurviveASavedLevelFile)
{
    Wolf(-500, 40, 7, "far");
    Run("void step()");
    // Writes the level file in the host's folder; a new scene of the same name reads it on
    // streaming in.
    SaveLevel(*Scene());

    // The next scene of the level reads them from the file.
    Run("void make_scene()");
    MoveCamera(0);
    EXPECT_EQ(Describe(11), "-500 40 -1 flip 7 far 11");
}

// An entity read from a record was written because it persisted, so it persists after reading too, whatever
// its constructor does; only a script clearing the flag afterwards lets it go.
TEST_F(EntityRecords, AnEntityReadFromALevelFilePersistsUntilAScriptSaysOtherwise)
{
    *static_cast<bool*>(host_->GetModule()->GetAddressOfGlobalVar(
        host_->GetModule()->GetGlobalVarIndexByName("constructor_persists"))) = false;
    // With constructor_persists false, only the reader can have made these wolves persist.
    Wolf(-500, 40, 7, "far");
    Wolf(300, 40, 3, "near");
    Run("void step()");
    SaveLevel(*Scene());

    Run("void make_scene()");
    MoveCamera(0);
    ASSERT_EQ(Describe(11), "-500 40 -1 flip 7 far 11");
    ASSERT_EQ(Describe(12), "300 40 -1 flip 3 near 12");
    const auto rename = [this](uint32_t uid, bool forget)
    {
        Run("void rename(uint, bool)",
            [&](asIScriptContext* context)
            {
                context->SetArgDWord(0, uid);
                // The script bool is one byte, hence SetArgByte.
                context->SetArgByte(1, forget);
            });
    };
    rename(11, false);
    rename(12, true);
    // The round trip writes uid 11 back with its new name; uid 12, no longer persisting, writes no
    // change.
    MoveCamera(100 * 768);
    MoveCamera(0);
    EXPECT_EQ(Describe(11), "-500 40 -1 flip 7 renamed 11");
    // Not written back, so the level file's own record of it is what comes back.
    EXPECT_EQ(Describe(12), "300 40 -1 flip 3 near 12");
}

TEST_F(EntityRecords, RecordsOfOtherClassesAreSkippedWithoutBuildingThem)
{
    const PersistContext context = MakePersistContext(*host_);
    asIScriptObject* lamp = static_cast<asIScriptObject*>(
        host_->GetEngine()->CreateScriptObject(host_->GetModule()->GetTypeInfoByName("lamp")));
    qoBitStream stream(256);
    // A full lamp record, a class that does not implement entity_base, whose reading would raise
    // `built` if it constructed one.
    WriteScriptObjectProperties(context, stream, 40, lamp);
    lamp->Release();
    // A second record word carrying kNoEntityUid, which ReadEntity must also pass over without an
    // entity.
    stream.WriteUInt(kNoEntityUid | 3, 32);
    const uint32_t end = stream.GetPosition();
    stream.SetPosition(0);

    const int built = Built();
    EXPECT_EQ(ReadEntity(context, stream), nullptr);
    EXPECT_EQ(ReadEntity(context, stream), nullptr);
    // The position reaching end shows both records were skipped bit for bit, neither cut short nor
    // overrun.
    EXPECT_EQ(stream.GetPosition(), end);
    EXPECT_FALSE(stream.Failed());
    EXPECT_EQ(Built(), built);
}
} // namespace
