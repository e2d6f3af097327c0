/*
 * Tests the binary record that describes one script entity in a bit stream. A record starts with a
 * 32-bit uid and the class name. The bound transform and display fields follow at fixed widths,
 * then the persist members, each tagged by type, with a 0 tag at the end.
 * WriteScriptObjectProperties produces records, ReadScriptObjectProperties turns them back into
 * objects, and SkipEntityRecord passes over one while returning its enemy contribution.
 * EntityRecordUnchanged compares a fresh write with a stored record. The fixture compiles sample
 * entity classes into a ScriptHost, and each test builds objects from them and sets fields by
 * property index.
 */
#include "script/entity_record.h"

#include "core/bit_stream.h"
#include "script/enemy_life.h"
#include "script/script_array.h"
#include "tests/script/persist_test_host.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace AngelScript;

namespace
{
// Entity classes as the game declares them: property 0 holds the entity (an int stands in for it here),
// properties 2 to 8 are the bound ones.
constexpr const char* kEntitySource = R"(
class enemy_stoneboss
{
    int entity_slot;
    int spare;
    float x;
    float y;
    float rotation;
    int layer;
    int face;
    int face_v;
    bool flip;
    persist int life_max;
    persist array<int> marks;
}
class enemy_nobody
{
    int entity_slot; int spare; float x; float y; float rotation; int layer; int face; int face_v; bool flip;
    persist int life_max;
}
class enemy_plain
{
    int entity_slot; int spare; float x; float y; float rotation; int layer; int face; int face_v; bool flip;
}
class lamp
{
    int entity_slot; int spare; float x; float y; float rotation; int layer; int face; int face_v; bool flip;
    persist int life_max;
}
)";

// The classes a reader creates are the caller's choice; these tests take any.
const EntityClassCheck kAnyClass = [](const asITypeInfo*) { return true; };

// Each test gets a fresh temporary folder, a host compiled from kEntitySource, and a persist
// context built from that host.
class EntityRecord : public testing::Test
{
protected:
    // An assertion failure in SetUp stops the test before any object is made from a missing
    // module.
    void SetUp() override
    {
        host_ = folder_.Host(kEntitySource);
        ASSERT_NE(host_->GetModule(), nullptr);
        context_ = MakePersistContext(*host_);
    }

    // Returns null, and records a failure, when the class is not in the module, so a misspelt
    // class name shows up in the test output.
    asIScriptObject* Make(const char* className)
    {
        asITypeInfo* type = host_->GetModule()->GetTypeInfoByName(className);
        EXPECT_NE(type, nullptr) << className;
        return type ? static_cast<asIScriptObject*>(host_->GetEngine()->CreateScriptObject(type)) : nullptr;
    }

    // Indices follow declaration order in kEntitySource. T must match the declared type, because
    // the address is reinterpreted without a check.
    template <typename T> static T& Property(asIScriptObject* object, asUINT index)
    {
        return *static_cast<T*>(object->GetAddressOfProperty(index));
    }

    // Writes properties 2 to 8: x, y, rotation, layer, face, face_v and flip.
    static void SetBound(asIScriptObject* object, float x, float y, float rotation, int layer, int face,
                         int faceV, bool flip)
    {
        Property<float>(object, 2) = x;
        Property<float>(object, 3) = y;
        Property<float>(object, 4) = rotation;
        Property<int>(object, 5) = layer;
        Property<int>(object, 6) = face;
        Property<int>(object, 7) = faceV;
        Property<bool>(object, 8) = flip;
    }

    // A stoneboss at (-10.5, 20.25) with rotation -90 on layer 19, face -1, face_v 1 and flipped.
    // Its life_max is 12 and its marks array holds {5, -6}. The caller releases it.
    asIScriptObject* Boss()
    {
        asIScriptObject* boss = Make("enemy_stoneboss");
        SetBound(boss, -10.5f, 20.25f, -90.0f, 19, -1, 1, true);
        Property<int>(boss, 9) = 12;
        auto* marks = static_cast<CScriptArray*>(boss->GetAddressOfProperty(10));
        marks->Resize(2);
        *static_cast<int*>(marks->ElementAt(0)) = 5;
        *static_cast<int*>(marks->ElementAt(1)) = -6;
        return boss;
    }

    PersistTestFolder folder_;
    std::unique_ptr<ScriptHost> host_;
    PersistContext context_;
};

TEST_F(EntityRecord, FieldsFollowInTheirOrderAndWidths)
{
    asIScriptObject* boss = Boss();
    qoBitStream stream;
    // The first write to a default stream sizes it. After Allocate, the second write starts again
    // at position 0, since reading from 0 below stops exactly at end.
    WriteScriptObjectProperties(context_, stream, 42, boss);
    stream.Allocate(stream.GetBytesUsed());
    WriteScriptObjectProperties(context_, stream, 42, boss);
    boss->Release();
    const uint32_t end = stream.GetPosition();

    stream.SetPosition(0);
    EXPECT_EQ(stream.ReadU32(), 42u);
    // The class name is prefixed by its length in 6 bits: 15 characters for enemy_stoneboss.
    EXPECT_EQ(stream.ReadUInt(6), 15u);
    EXPECT_EQ(stream.ReadString6(15), "enemy_stoneboss");
    EXPECT_FLOAT_EQ(stream.ReadFixed(32, 8), -10.5f);
    EXPECT_FLOAT_EQ(stream.ReadFixed(32, 8), 20.25f);
    // Rotation takes 16 bits. 49152 is three quarters of 65536, which matches the -90 written
    // reading back as 270 in the next test.
    EXPECT_EQ(stream.ReadU16(), 49152u);
    EXPECT_EQ(stream.ReadU8(), 19u);
    // face and face_v each take a single bit: 0 here for -1 and 1 for 1.
    EXPECT_EQ(stream.ReadUInt(1), 0u); // face -1
    EXPECT_EQ(stream.ReadUInt(1), 1u); // face_v 1
    EXPECT_EQ(stream.ReadUInt(1), 1u); // flip
    // Members in name order: life_max (int), marks (array of int), then the end tag.
    EXPECT_EQ(stream.ReadUInt(4), 2u);
    EXPECT_EQ(stream.ReadString6(static_cast<int>(stream.ReadUInt(6))), "life_max");
    EXPECT_EQ(stream.ReadU32(), 12u);
    EXPECT_EQ(stream.ReadUInt(4), 15u);
    EXPECT_EQ(stream.ReadString6(static_cast<int>(stream.ReadUInt(6))), "marks");
    // The array gives its element tag (2, int), then a 16-bit count, then each element as a 32-bit
    // signed value.
    EXPECT_EQ(stream.ReadUInt(4), 2u);
    EXPECT_EQ(stream.ReadU16(), 2u);
    EXPECT_EQ(stream.ReadS32(), 5);
    EXPECT_EQ(stream.ReadS32(), -6);
    EXPECT_EQ(stream.ReadUInt(4), 0u);
    // Reaching end exactly shows that no field was skipped or read at the wrong width.
    EXPECT_EQ(stream.GetPosition(), end);
    EXPECT_FALSE(stream.Failed());
}

TEST_F(EntityRecord, ReadingCreatesTheObjectWithItsBoundPropertiesAndMembers)
{
    asIScriptObject* boss = Boss();
    // A stream with 256 bytes reserved is large enough for the record in one write.
    qoBitStream stream(256);
    WriteScriptObjectProperties(context_, stream, 42, boss);
    boss->Release();
    const uint32_t end = stream.GetPosition();

    stream.SetPosition(0);
    uint32_t uid = 0;
    asIScriptObject* read = ReadScriptObjectProperties(context_, stream, uid, kAnyClass);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(uid, 42u);
    EXPECT_STREQ(read->GetObjectType()->GetName(), "enemy_stoneboss");
    EXPECT_FLOAT_EQ(Property<float>(read, 2), -10.5f);
    EXPECT_FLOAT_EQ(Property<float>(read, 3), 20.25f);
    // Rotation returns in its positive form, with -90 as 270, and is compared with a tolerance for
    // the 16-bit step.
    EXPECT_NEAR(Property<float>(read, 4), 270.0f, 0.01f);
    EXPECT_EQ(Property<int>(read, 5), 19);
    EXPECT_EQ(Property<int>(read, 6), -1);
    EXPECT_EQ(Property<int>(read, 7), 1);
    EXPECT_TRUE(Property<bool>(read, 8));
    EXPECT_EQ(Property<int>(read, 9), 12);
    auto* marks = static_cast<CScriptArray*>(read->GetAddressOfProperty(10));
    ASSERT_EQ(marks->GetSize(), 2u);
    EXPECT_EQ(*static_cast<int*>(marks->ElementAt(1)), -6);
    EXPECT_EQ(stream.GetPosition(), end);
    read->Release();
}

// Each object is made with only its bound fields set, so life_max is 0 even on the stoneboss. Its
// contribution of 12 matches EnemyLifeOf("stoneboss") below, and the other classes contribute 0.
TEST_F(EntityRecord, SkippingGivesTheEnemyContributionAndEndsWhereReadingEnds)
{
    struct Case
    {
        const char* className;
        int contribution;
    };
    const Case cases[] = {{"enemy_stoneboss", 12}, {"enemy_nobody", 0}, {"lamp", 0}, {"enemy_plain", 0}};
    for (const Case& c : cases)
    {
        asIScriptObject* object = Make(c.className);
        SetBound(object, 1, 2, 3, 4, 1, -1, false);
        qoBitStream stream(256);
        WriteScriptObjectProperties(context_, stream, 7, object);
        const uint32_t end = stream.GetPosition();
        object->Release();

        stream.SetPosition(0);
        // Skipping has to consume the same bits a full read would, or the next record in the
        // stream would be misread.
        EXPECT_EQ(SkipEntityRecord(stream), c.contribution) << c.className;
        EXPECT_EQ(stream.GetPosition(), end) << c.className;
        EXPECT_FALSE(stream.Failed());
    }
    EXPECT_EQ(EnemyLifeOf("stoneboss"), 12);
    EXPECT_EQ(EnemyLifeOf("trash_bag"), 0);
    EXPECT_EQ(EnemyLifeOf("wolf"), 5);
    EXPECT_EQ(EnemyLifeOf("tutorial_square"), 1);
    // Names not in the table, including the empty name, give 0.
    EXPECT_EQ(EnemyLifeOf(""), 0);
}

TEST_F(EntityRecord, AUidWithTheTopBitSetEndsTheRecordAtOnce)
{
    qoBitStream stream(16);
    // A uid with kNoEntityUid set makes both read and skip stop right after the 32-bit uid. The 6
    // bits that follow are left unread.
    stream.WriteUInt(kNoEntityUid | 5, 32);
    stream.WriteUInt(0x3F, 6); // what would follow is not read
    stream.SetPosition(0);
    uint32_t uid = 0;
    // Read returns null but still reports the uid it saw.
    EXPECT_EQ(ReadScriptObjectProperties(context_, stream, uid, kAnyClass), nullptr);
    EXPECT_EQ(uid, kNoEntityUid | 5);
    EXPECT_EQ(stream.GetPosition(), 32u);
    stream.SetPosition(0);
    EXPECT_EQ(SkipEntityRecord(stream), 0);
    EXPECT_EQ(stream.GetPosition(), 32u);
}

TEST_F(EntityRecord, ARecordOfAnUnknownClassIsSkippedWhole)
{
    asIScriptObject* lamp = Make("lamp");
    SetBound(lamp, 5, 6, 0, 2, 1, 1, false);
    qoBitStream stream(256);
    // A record whose class the scripts no longer have, then one they do.
    stream.WriteUInt(9, 32);
    stream.WriteUInt(13, 6);
    stream.WriteString6("enemy_vanishd", 13);
    stream.WriteFixed(1, 32, 8);
    stream.WriteFixed(2, 32, 8);
    stream.WriteUInt(0, 16 + 8 + 3);
    stream.WriteUInt(2, 4); // one member, then the end tag
    stream.WriteUInt(1, 6);
    stream.WriteString6("a", 1);
    stream.WriteUInt(77, 32);
    stream.WriteUInt(0, 4);
    WriteScriptObjectProperties(context_, stream, 10, lamp);
    lamp->Release();

    stream.SetPosition(0);
    uint32_t uid = 0;
    // A class the module lacks gives null, but the stream must end exactly at the start of the
    // lamp record.
    EXPECT_EQ(ReadScriptObjectProperties(context_, stream, uid, kAnyClass), nullptr);
    const uint32_t lampStart = stream.GetPosition();
    asIScriptObject* next = ReadScriptObjectProperties(context_, stream, uid, kAnyClass);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(uid, 10u);
    EXPECT_FLOAT_EQ(Property<float>(next, 3), 6.0f);
    next->Release();
    EXPECT_FALSE(stream.Failed());

    // A class the caller refuses is skipped the same way, and never constructed.
    const uint32_t lampEnd = stream.GetPosition();
    stream.SetPosition(lampStart);
    std::string asked;
    // The check receives the resolved type before construction, and returning false rejects it.
    const EntityClassCheck noLamps = [&](const asITypeInfo* type)
    {
        asked = type->GetName();
        return asked != "lamp";
    };
    // A refused record is passed over like an unknown one, leaving the stream at the lamp record's
    // end.
    EXPECT_EQ(ReadScriptObjectProperties(context_, stream, uid, noLamps), nullptr);
    EXPECT_EQ(asked, "lamp");
    EXPECT_EQ(stream.GetPosition(), lampEnd);
    EXPECT_FALSE(stream.Failed());
}

TEST_F(EntityRecord, EnemyCountOfALiveEntityIsItsLifeMax)
{
    struct Case
    {
        const char* className;
        int lifeMax;
        int count;
    };
    // EnemyCountOf reads life_max only for enemy_ classes. A lamp with life_max 7 counts 0, and
    // enemy_plain, which has no life_max, counts 0. A lifeMax of -1 means no property is set.
    const Case cases[] = {{"enemy_nobody", 7, 7}, {"lamp", 7, 0}, {"enemy_plain", -1, 0}};
    for (const Case& c : cases)
    {
        asIScriptObject* object = Make(c.className);
        if (c.lifeMax >= 0)
        {
            Property<int>(object, 9) = c.lifeMax;
        }
        EXPECT_EQ(EnemyCountOf(object), c.count) << c.className;
        object->Release();
    }
    // A null object counts 0.
    EXPECT_EQ(EnemyCountOf(nullptr), 0);
}

TEST_F(EntityRecord, UnchangedComparesTheRecordWrittenNowWithTheStoredOne)
{
    asIScriptObject* boss = Boss();
    qoBitStream stored(256);
    WriteScriptObjectProperties(context_, stored, 42, boss);
    const uint32_t end = stored.GetPosition();

    qoBitStream written;
    qoBitStream copied;
    // Rewinds the stored record for each comparison and requires the call to consume it exactly,
    // whatever the answer.
    auto unchanged = [&]
    {
        stored.SetPosition(0);
        const bool same = EntityRecordUnchanged(context_, 42, boss, stored, written, copied);
        EXPECT_EQ(stored.GetPosition(), end);
        return same;
    };
    // The first comparison grows the scratch streams and logs the record's size in bytes, its bit
    // length rounded up.
    std::string log = CaptureLog([&] { EXPECT_TRUE(unchanged()); });
    EXPECT_EQ(log, "New entity max size " + std::to_string((end + 7) / 8) + "\n");
    log = CaptureLog([&] { EXPECT_TRUE(unchanged()); });
    EXPECT_EQ(log, ""); // the scratch streams are big enough now

    // A changed member of the same width still makes the record differ.
    Property<int>(boss, 9) = 13; // same size, other bytes
    EXPECT_FALSE(unchanged());
    Property<int>(boss, 9) = 12;
    // Positions keep 8 fraction bits, a step of 1/256. A shift of 1/512 writes the same bits, so
    // it counts as unchanged.
    Property<float>(boss, 2) = -10.5f + 1.0f / 512; // a change below the stored precision is no change
    EXPECT_TRUE(unchanged());
    // A third array element lengthens the record, and a length mismatch alone makes it changed.
    static_cast<CScriptArray*>(boss->GetAddressOfProperty(10))->Resize(3); // a longer record
    EXPECT_FALSE(unchanged());
    static_cast<CScriptArray*>(boss->GetAddressOfProperty(10))->Resize(2);
    EXPECT_TRUE(unchanged());
    stored.SetPosition(0);
    // The uid is part of the record, so the same object under uid 43 differs from the one stored
    // under 42.
    EXPECT_FALSE(EntityRecordUnchanged(context_, 43, boss, stored, written, copied));
    boss->Release();
}
} // namespace
