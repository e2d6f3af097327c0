/*
 * Tests the replay file format by recording runs with Replay, writing them out and reading them
 * back, and by reading files built here byte by byte. The small Put helpers write little-endian
 * fields. ServiceHeader adds the prefix the service puts before a stored replay, Packed wraps a
 * zlib-compressed body in a file header, and Body encodes channels and entity frame lists field by
 * field so any count can be set wrong. Read captures stderr around ReadReplay so tests can check
 * the messages. The tests cover the exact layout, round trips with playback, name limits,
 * rejection of damaged or cut files, accepted bounds, gaps between lists, and the header kept
 * after a failed unpack.
 */
#include "world/replay/replay.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<uint8_t>;

void PutU8(Bytes& out, uint32_t value)
{
    // The cast keeps only the low 8 bits, so PutU16 and PutU32 can pass whole values and let each
    // call take one byte.
    out.push_back(static_cast<uint8_t>(value));
}
void PutU16(Bytes& out, uint32_t value)
{
    // Low byte first: 0x0102 is written as 02 01.
    PutU8(out, value);
    PutU8(out, value >> 8);
}
void PutU32(Bytes& out, uint32_t value)
{
    // Built from two 16-bit halves, so 0x11223344 is written as 44 33 22 11.
    PutU16(out, value);
    PutU16(out, value >> 16);
}
void PutText(Bytes& out, const std::string& text)
{
    // Only the bytes are written, with no length and no terminator; callers write any length field
    // themselves.
    out.insert(out.end(), text.begin(), text.end());
}
uint32_t U32At(const uint8_t* bytes)
{
    // The last byte is widened to uint32_t before its shift of 24, because a byte promoted to int
    // and shifted by 24 could exceed int's range when it is 0x80 or more.
    return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// What the service puts before a stored replay: magic, reply code, user-name length and the name.
Bytes ServiceHeader(const std::string& user, uint32_t lengthField)
{
    // The layout is a 6-byte magic, a 1-byte reply code, a 2-byte name length and the name, so for
    // "alice" it is 14 bytes; the later offsets that start at 14 rely on this.
    Bytes out;
    PutText(out, "VX_RPL");
    PutText(out, "2");
    // The length comes in separately from the name, so a test can make the two disagree.
    PutU16(out, lengthField);
    PutText(out, user);
    return out;
}

Bytes Served(const ReplayFileBuffer& file, const std::string& user = "alice")
{
    // Uses the true name length, so every served file here has a consistent service header.
    Bytes out = ServiceHeader(user, static_cast<uint32_t>(user.size()));
    out.insert(out.end(), file.data.get(), file.data.get() + file.size);
    return out;
}

// A replay file around a body of our own making, packed as the engine packs it.
Bytes Packed(const Bytes& body, std::optional<uint32_t> rawSizeField = {}, const std::string& level = "lvl")
{
    // The file header after the service one is magic, format digit, version 1, raw size, recorded
    // frames 99, character 4, a level length byte and the level: 19 fixed bytes before the name.
    Bytes out = ServiceHeader("bob", 3);
    PutText(out, "VX_RPL");
    PutText(out, "1");
    PutU16(out, 1);
    // An override lets a test claim an uncompressed size the body does not have.
    PutU32(out, rawSizeField.value_or(static_cast<uint32_t>(body.size())));
    PutU32(out, 99);
    PutU8(out, 4);
    // PutU8 keeps only the low byte, so a level name here must stay under 256 bytes for the length
    // to match.
    PutU8(out, static_cast<uint32_t>(level.size()));
    PutText(out, level);
    // compressBound gives the worst-case size; compress2 then lowers packedSize to the real
    // length, and only that many bytes are appended.
    uLongf packedSize = compressBound(body.size());
    Bytes packed(packedSize);
    EXPECT_EQ(compress2(packed.data(), &packedSize, body.data(), body.size(), Z_DEFAULT_COMPRESSION), Z_OK);
    out.insert(out.end(), packed.begin(), packed.begin() + static_cast<long>(packedSize));
    return out;
}

// The body of a replay file, field by field, so a test can set any field to what a damaged or hostile
// file might hold.
struct BodyEntity
{
    uint32_t uid;
    uint32_t index;
    uint32_t frames;
    // When set, this is written as the frame count in place of frames, while frames still decides
    // how many frames are written.
    std::optional<uint32_t> frameCountField = {};
};

struct Body
{
    // Each channel only its end mark.
    std::vector<Bytes> channels = std::vector<Bytes>(7, Bytes{255});
    // When set, replaces the computed byte count of the channel section.
    std::optional<uint32_t> sectionField;
    // By default uid 100 owns list 1 with two frames and uid 200 owns list 2 with none.
    std::vector<BodyEntity> entities = {{100, 1, 2}, {200, 2, 0}};
    std::optional<uint32_t> entityCountField;

    Bytes Encode() const
    {
        Bytes out;
        // The section size counts each channel's 4-byte length plus its bytes but not the size
        // field itself; the seven default one-byte channels give 7 × 5 = 35, which is why a case
        // below writes 36.
        uint32_t section = 0;
        for (const Bytes& channel : channels)
            section += 4 + static_cast<uint32_t>(channel.size());
        PutU32(out, sectionField.value_or(section));
        for (const Bytes& channel : channels)
        {
            PutU32(out, static_cast<uint32_t>(channel.size()));
            out.insert(out.end(), channel.begin(), channel.end());
        }
        PutU32(out, entityCountField.value_or(static_cast<uint32_t>(entities.size())));
        for (const BodyEntity& entity : entities)
        {
            PutU32(out, entity.uid);
            PutU32(out, entity.index);
            PutU32(out, entity.frameCountField.value_or(entity.frames));
            // Each frame is five u32 fields: frame number i*8, x = i, y = 2i, x speed 3 and y
            // speed 4, so 20 bytes per frame; frame 1 reads back as frame 8 with y 2.
            for (uint32_t i = 0; i < entity.frames; ++i)
                for (uint32_t field : {i * 8, i, 2 * i, 3u, 4u})
                    PutU32(out, field);
        }
        return out;
    }
};

std::string Logged(const std::function<void()>& action)
{
    // Anything the action writes to stderr is returned as text, so a test can check the exact
    // messages.
    testing::internal::CaptureStderr();
    action();
    return testing::internal::GetCapturedStderr();
}

bool Read(Replay& replay, const Bytes& bytes, std::string* log = nullptr)
{
    bool result = false;
    const std::string text =
        Logged([&] { result = replay.ReadReplay(bytes.data(), static_cast<uint32_t>(bytes.size())); });
    if (log != nullptr)
        *log = text;
    return result;
}

bool SameState(const replay_state& a, const replay_state& b)
{
    // Only the bytes before the field unused are compared, so that field and anything after it do
    // not count.
    return std::memcmp(&a, &b, offsetof(replay_state, unused)) == 0;
}

// A run as a level's script records it: inputs every step, two entities' positions on every 8th.
void RecordRun(Replay& replay, const std::string& level, int steps)
{
    // The fixed seed makes every call record the same inputs.
    std::srand(17);
    replay.StartRecording(2, level);
    // While recording, each new uid gets the next list: 1001 gets 1, 7 gets 2 and 55 gets 3, as
    // the layout test expects.
    const uint32_t player = replay.GetUid(1001);
    const uint32_t enemy = replay.GetUid(7);
    replay.GetUid(55); // followed, never moved
    replay_state state{};
    for (int step = 0; step < steps; ++step)
    {
        // Inputs change on about one step in five and otherwise repeat; the first two fields take
        // -1 to 1, the next three 0 or 1, and the next two 0 to 11.
        if (std::rand() % 5 == 0)
            state = {std::rand() % 3 - 1, std::rand() % 3 - 1, std::rand() % 2,  std::rand() % 2,
                     std::rand() % 2,     std::rand() % 12,    std::rand() % 12, 0};
        replay.SetState(state);
        // The player moves every step, but the file keeps only every 8th step: 100 steps give
        // frames at 0, 8, …, 96, so 13 frames.
        replay.AddReplayFrame(player, {0, step * 3, -step, 3, -1, 0});
        // The enemy's y is step/50, so within 100 steps its position changes only at steps 0 and
        // 50, giving two frames.
        replay.AddReplayFrame(enemy, {0, 500, step / 50, 0, 0, 0});
        replay.StepInputChannels();
    }
    replay.FinishRecording();
}

// Plays both and compares inputs and entity frames at every step.
void ExpectSamePlayback(Replay& expected, Replay& actual, int steps)
{
    // Both replays start playback here, so a caller may pass replays that are still recording or
    // just loaded.
    expected.StartPlayback();
    actual.StartPlayback();
    for (int step = 0; step < steps; ++step)
    {
        ASSERT_TRUE(SameState(expected.GetState(), actual.GetState())) << "step " << step;
        for (uint32_t uid : {1001u, 7u, 55u})
        {
            const uint32_t list = expected.GetUid(uid);
            // The uid-to-list mapping must match too, not only the frames.
            ASSERT_EQ(actual.GetUid(uid), list);
            const replay_frame a = expected.GetReplayFrame(list);
            const replay_frame b = actual.GetReplayFrame(list);
            ASSERT_EQ(std::memcmp(&a, &b, sizeof a), 0) << "step " << step << ", uid " << uid;
        }
        expected.StepInputChannels();
        actual.StepInputChannels();
    }
}

TEST(ReplayFile, WrittenAsTheFormatLaysItOut)
{
    Replay replay;
    RecordRun(replay, "forest-1a2b", 100);
    ReplayFileBuffer file;
    const std::string log = Logged([&] { file = replay.WriteReplay(); });
    ASSERT_NE(file.data, nullptr);
    const uint8_t* bytes = file.data.get();

    // The header layout is: magic at 0, version at 7, raw size at 9, frame count at 13, character
    // at 17, level length at 18 and the name at 19; with an 11-byte name the compressed body
    // starts at 30.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), 7), "VX_RPL1");
    EXPECT_EQ(bytes[7] | bytes[8] << 8, 1);
    const uint32_t rawSize = U32At(bytes + 9);
    EXPECT_EQ(U32At(bytes + 13), 101u) << "recorded steps and the finishing one";
    EXPECT_EQ(bytes[17], 2) << "character";
    EXPECT_EQ(bytes[18], 11) << "level name length";
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes + 19), 11), "forest-1a2b");

    Bytes body(rawSize);
    uLongf size = rawSize;
    // The compressed body must unpack to exactly the raw size the header states.
    ASSERT_EQ(uncompress(body.data(), &size, bytes + 30, file.size - 30), Z_OK);
    ASSERT_EQ(size, rawSize);
    EXPECT_EQ(log, "Replay size: " + std::to_string(rawSize) + " to " + std::to_string(file.size - 30) +
                       " bytes\n");

    // Seven channels, each its byte count and bytes, under one byte count.
    uint32_t offset = 4;
    // Each channel is a u32 byte count and then its bytes; the offset starts past the 4-byte
    // section size and ends at the entity count.
    for (int channel = 0; channel < 7; ++channel)
        offset += 4 + U32At(body.data() + offset);
    // The section size excludes its own 4 bytes.
    EXPECT_EQ(U32At(body.data()), offset - 4);
    // Entities in uid order: 7 (list 2, frames where it moved), 55 (list 3, none), 1001 (list 1, 13).
    EXPECT_EQ(U32At(body.data() + offset), 3u);
    const uint8_t* entity = body.data() + offset + 4;
    EXPECT_EQ(U32At(entity), 7u);
    EXPECT_EQ(U32At(entity + 4), 2u);
    const uint32_t enemyFrames = U32At(entity + 8);
    EXPECT_EQ(enemyFrames, 2u) << "positions 500,0 and 500,1";
    // Each entity header is 12 bytes (uid, list, frame count), and each frame adds 20 bytes.
    entity += 12 + 20 * enemyFrames;
    EXPECT_EQ(U32At(entity), 55u);
    EXPECT_EQ(U32At(entity + 4), 3u);
    EXPECT_EQ(U32At(entity + 8), 0u);
    entity += 12;
    EXPECT_EQ(U32At(entity), 1001u);
    EXPECT_EQ(U32At(entity + 8), 13u);
    // The second frame of the player: step 8, x 24, y -8, speeds 3 and -1.
    const uint8_t* frame = entity + 12 + 20;
    EXPECT_EQ(U32At(frame), 8u);
    EXPECT_EQ(static_cast<int32_t>(U32At(frame + 4)), 24);
    EXPECT_EQ(static_cast<int32_t>(U32At(frame + 8)), -8);
    EXPECT_EQ(static_cast<int32_t>(U32At(frame + 16)), -1);
    // The player's 13 frames end exactly at the end of the body, so nothing follows the last
    // entity.
    EXPECT_EQ(entity + 12 + 20 * 13, body.data() + rawSize);
}

TEST(ReplayFile, ReadBackAfterTheServiceHeaderItPlaysAsRecorded)
{
    Replay recorded;
    RecordRun(recorded, "forest-1a2b", 700);
    const ReplayFileBuffer file = recorded.WriteReplay();
    ASSERT_NE(file.data, nullptr);

    Replay loaded;
    // The replay holds a recording with other data before the read, so the read is shown to
    // replace it.
    loaded.StartRecording(9, "something else");
    loaded.GetUid(123456);
    std::string log;
    ASSERT_TRUE(Read(loaded, Served(file), &log)) << log;
    EXPECT_EQ(log, "..............Loaded replay successfully\n");
    EXPECT_EQ(loaded.GetUserName(), "alice");
    EXPECT_EQ(loaded.GetLevelName(), "forest-1a2b");
    EXPECT_EQ(loaded.GetCharacter(), 2u);
    EXPECT_EQ(loaded.GetVersion(), 1u);
    // 700 recorded steps plus the finishing one.
    EXPECT_EQ(loaded.GetRecordedFrames(), 701u);
    EXPECT_EQ(loaded.GetEntityCount(), 3u);
    // 720 steps runs past the 701 recorded, so playback after the end must also match.
    ExpectSamePlayback(recorded, loaded, 720);

    // Written again after playing, it is the same file.
    const ReplayFileBuffer again = loaded.WriteReplay();
    ASSERT_EQ(again.size, file.size);
    EXPECT_EQ(std::memcmp(again.data.get(), file.data.get(), file.size), 0);

    // After the load, lists 1 to 3 belong to the replay's uids, so a new uid gets list 4.
    EXPECT_EQ(loaded.GetUid(123456), 4u) << "lists of the replay held before are gone";
}

// The length field is cut to 255; an 8-bit field cannot hold more.
TEST(ReplayFile, NamesAtTheirLimits)
{
    // Each case writes lengthField but only nameBytes of name; with lengths of 300 and 0xFFFF only
    // 255 bytes follow, so the file magic must be found right after those 255.
    const struct
    {
        const char* name;
        uint32_t lengthField;
        size_t nameBytes;
        size_t expected;
    } users[] = {
        {"no user name", 0, 0, 0},
        {"254 bytes", 254, 254, 254},
        {"255 bytes", 255, 255, 255},
        {"a longer length reads 255 bytes", 300, 255, 255},
        {"the largest length reads 255 bytes", 0xFFFF, 255, 255},
    };
    Replay recorded;
    // A 300-byte level name is recorded, and it reads back as 255 bytes.
    RecordRun(recorded, std::string(300, 'L'), 20);
    const ReplayFileBuffer file = recorded.WriteReplay();
    for (const auto& user : users)
    {
        SCOPED_TRACE(user.name);
        Bytes served = ServiceHeader(std::string(user.nameBytes, 'u'), user.lengthField);
        served.insert(served.end(), file.data.get(), file.data.get() + file.size);
        Replay loaded;
        ASSERT_TRUE(Read(loaded, served));
        EXPECT_EQ(loaded.GetUserName(), std::string(user.expected, 'u'));
        EXPECT_EQ(loaded.GetLevelName(), std::string(255, 'L'));
    }
}

TEST(ReplayFile, ABodyMadeHereReadsBack)
{
    // The fixture of the rejection tests below is itself a sound replay.
    Replay replay;
    std::string log;
    // Packed's header claims 99 frames and character 4, which do not match this body; the read
    // still succeeds.
    ASSERT_TRUE(Read(replay, Packed(Body{}.Encode()), &log)) << log;
    EXPECT_EQ(replay.GetEntityCount(), 2u);
    EXPECT_EQ(replay.GetUid(100), 1u);
    EXPECT_EQ(replay.GetUid(200), 2u);
    replay.StartPlayback();
    // Eight steps reach frame 8, the second frame of list 1.
    for (int i = 0; i < 8; ++i)
        replay.StepInputChannels();
    const replay_frame frame = replay.GetReplayFrame(1);
    EXPECT_EQ(frame.frame, 8u);
    EXPECT_EQ(frame.y, 2);
    EXPECT_EQ(frame.is_valid, 1u);
}

Bytes Mutated(const std::function<void(Body&)>& change)
{
    Body body;
    change(body);
    return Packed(body.Encode());
}

// Every count and size a replay carries is bounded before it is used; a replay that breaks one loads
// nothing, says so, and leaves no earlier replay behind to be played.
TEST(ReplayFile, DamagedOrHostileReplaysAreRejected)
{
    Replay recorded;
    RecordRun(recorded, "lvl", 300);
    // Served with "alice", so the file header starts at byte 14.
    const Bytes good = Served(recorded.WriteReplay());
    // The service header for "alice", the file header and "lvl".
    const size_t bodyStart = 14 + 19 + 3;

    auto withByte = [&](size_t at, uint8_t value)
    {
        Bytes bytes = good;
        bytes[at] = value;
        return bytes;
    };
    auto withU32 = [&](size_t at, uint32_t value)
    {
        Bytes bytes = good;
        std::memcpy(bytes.data() + at, &value, 4);
        return bytes;
    };
    // The raw size sits 9 bytes into the file header.
    const size_t rawSizeAt = 14 + 9;
    const uint32_t rawSize = U32At(good.data() + rawSizeAt);
    const char* invalid = "Replay data invalid!\n";
    const char* unpack = "Error uncompressing replay data\n";

    // Each bound is rejected one past its limit: a channel of 16385 bytes, 10002 frames in a list
    // and a list index of kMaxEntities + 1; BoundsThatStillRead reads the same fields at the limit
    // itself.
    const struct
    {
        const char* name;
        Bytes bytes;
        const char* message;
    } cases[] = {
        {"empty", {}, invalid},
        {"service magic", withByte(0, 'W'), invalid},
        {"file magic", withByte(14 + 5, 'X'), invalid},
        {"user name past the end", ServiceHeader("ab", 40), invalid},
        {"level name past the end", Bytes(good.begin(), good.begin() + 14 + 19), invalid},
        {"raw size one more", withU32(rawSizeAt, rawSize + 1), unpack},
        {"raw size one less", withU32(rawSizeAt, rawSize - 1), unpack},
        {"raw size zero", withU32(rawSizeAt, 0), unpack},
        {"raw size 4 GB", withU32(rawSizeAt, 0xFFFFFFFF), unpack},
        {"raw size beyond what the data can hold", withU32(rawSizeAt, 60u << 20), unpack},
        {"body damaged", withByte(good.size() - 3, good[good.size() - 3] ^ 0x40), unpack},
        {"no body", Bytes(good.begin(), good.begin() + static_cast<long>(bodyStart)), unpack},
        {"channel beyond its buffer", Mutated([](Body& b) { b.channels[3] = Bytes(16385, 0); }), invalid},
        {"channel section size wrong", Mutated([](Body& b) { b.sectionField = 7 * 5 + 1; }), invalid},
        {"a channel missing", Mutated([](Body& b) { b.channels.resize(6); }), invalid},
        {"more entities than the body holds", Mutated([](Body& b) { b.entityCountField = 3; }), invalid},
        {"entity count huge", Mutated([](Body& b) { b.entityCountField = 0xFFFFFFFF; }), invalid},
        {"list index 0", Mutated([](Body& b) { b.entities[1].index = 0; }), invalid},
        {"list index past the cap", Mutated([](Body& b) { b.entities[1].index = Replay::kMaxEntities + 1; }),
         invalid},
        {"list index huge", Mutated([](Body& b) { b.entities[1].index = 0xFFFFFFF0; }), invalid},
        {"list index twice", Mutated([](Body& b) { b.entities[1].index = 1; }), invalid},
        {"uid twice", Mutated([](Body& b) { b.entities[1].uid = 100; }), invalid},
        {"more frames than a list holds", Mutated([](Body& b) { b.entities[1].frames = 10002; }), invalid},
        {"frames past the body", Mutated([](Body& b) { b.entities[1].frameCountField = 3; }), invalid},
        {"frame count huge", Mutated([](Body& b) { b.entities[0].frameCountField = 0x7FFFFFFF; }), invalid},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Replay replay;
        // A good replay is loaded into the same object first, so each case also shows that a
        // failed read leaves no entities, no frames and only zero inputs behind.
        ASSERT_TRUE(Read(replay, good));
        std::string log;
        EXPECT_FALSE(Read(replay, c.bytes, &log));
        EXPECT_NE(log.find(c.message), std::string::npos) << log;
        EXPECT_EQ(log.find("Loaded replay successfully"), std::string::npos);
        EXPECT_EQ(replay.GetEntityCount(), 0u);
        EXPECT_EQ(Logged([&] { replay.GetReplayFrame(1); }), "Can't get replay frame, entity not found.\n");
        replay.StartPlayback();
        // The step is taken in the loop's third clause, so the state is checked before each step,
        // starting at step 0.
        for (int step = 0; step < 50; ++step, replay.StepInputChannels())
            ASSERT_TRUE(SameState(replay.GetState(), {})) << "step " << step;
    }
}

// Whatever byte the data stops at, reading stops cleanly.
TEST(ReplayFile, EveryShortenedReplayIsRejected)
{
    Replay recorded;
    RecordRun(recorded, "lvl", 200);
    const Bytes good = Served(recorded.WriteReplay());
    // Every prefix is read, from the empty buffer up to one byte short of the whole file.
    for (size_t length = 0; length < good.size(); ++length)
    {
        Replay replay;
        const Bytes cut(good.begin(), good.begin() + static_cast<long>(length));
        ASSERT_FALSE(Read(replay, cut)) << "cut at " << length;
        ASSERT_EQ(replay.GetEntityCount(), 0u);
    }
}

TEST(ReplayFile, BoundsThatStillRead)
{
    const struct
    {
        const char* name;
        std::function<void(Body&)> change;
    } cases[] = {
        {"a full channel", [](Body& b) { b.channels[6] = Bytes(16384, 0); }},
        {"a full list", [](Body& b) { b.entities[0].frames = 10001; }},
        {"no entities", [](Body& b) { b.entities.clear(); }},
        {"entities listed out of order",
         [](Body& b) { std::swap(b.entities[0].index, b.entities[1].index); }},
        {"the last list the cap allows", [](Body& b) { b.entities[1].index = Replay::kMaxEntities; }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Replay replay;
        std::string log;
        EXPECT_TRUE(Read(replay, Mutated(c.change), &log)) << log;
    }
}

// A list that was never written leaves a gap in the numbering: the lists around it play, and the gap reads
// as no list at all.
TEST(ReplayFile, ListsWithGapsReadAndTheGapsHoldNoFrames)
{
    Body body;
    // List 3 has two frames, list 1 has one, and list 2 is never written.
    body.entities = {{100, 3, 2}, {200, 1, 1}};
    Replay replay;
    std::string log;
    // The bool result is compared with 1u, so this asserts that the read succeeded.
    ASSERT_EQ(Read(replay, Packed(body.Encode()), &log), 1u) << log;
    EXPECT_EQ(replay.GetEntityCount(), 2u);
    EXPECT_EQ(replay.GetUid(100), 3u);
    EXPECT_EQ(replay.GetUid(200), 1u);
    replay.StartPlayback();
    for (int i = 0; i < 8; ++i)
        replay.StepInputChannels();
    // At step 8, list 3 gives its frame 8 as valid; list 1 gives its frame 0 with is_valid 0 but
    // keeps its speed 3; the gap at list 2 gives an all-zero frame without a message; list 4, past
    // the highest, logs that the entity was not found.
    const struct
    {
        uint32_t list;
        uint32_t frame;
        uint32_t isValid;
        int32_t xSpeed;
        const char* log;
    } cases[] = {
        {3, 8, 1, 3, ""},
        // Its only frame is frame 0, so at frame 8 that one comes back marked stale.
        {1, 0, 0, 3, ""},
        {2, 0, 0, 0, ""},
        {4, 0, 0, 0, "Can't get replay frame, entity not found.\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.list);
        replay_frame frame{};
        EXPECT_EQ(Logged([&] { frame = replay.GetReplayFrame(c.list); }), c.log);
        EXPECT_EQ(frame.frame, c.frame);
        EXPECT_EQ(frame.is_valid, c.isValid);
        EXPECT_EQ(frame.x_speed, c.xSpeed);
    }
    // A new uid takes a list after the highest, never the gap a served list might yet be meant for.
    EXPECT_EQ(replay.GetUid(300), 4u);
}

TEST(ReplayFile, AFailedUnpackKeepsTheHeader)
{
    Replay recorded;
    RecordRun(recorded, "kept-name", 50);
    Bytes served = Served(recorded.WriteReplay(), "carol");
    // Flipping the last byte breaks the checksum that ends zlib's compressed data, so only the
    // unpack fails and the header fields before it have already been read.
    served.back() ^= 0xFF;
    Replay replay;
    EXPECT_FALSE(Read(replay, served));
    // User, level and character all come from headers read before the unpack.
    EXPECT_EQ(replay.GetUserName(), "carol");
    EXPECT_EQ(replay.GetLevelName(), "kept-name");
    EXPECT_EQ(replay.GetCharacter(), 2u);
}
} // namespace
