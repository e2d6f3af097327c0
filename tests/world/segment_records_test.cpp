/*
 * Tests for writing segment blobs with WriteSegment and reading them back with ReadSegmentRecords
 * and ReadSegmentHeader. A blob is written whole, or as differences against a stored base blob;
 * CheckLaw reads the base and then the difference into a fresh segment and compares a text
 * snapshot with the segment that was written, then checks that a state written against itself
 * carries no record kinds. Further tests check the header's size, version, position, level uid and
 * counters, the filth edge count delta, the bit layout of one stored prop, and hand-built blobs
 * with older, newer or out-of-range contents.
 */
#include "core/bit_stream.h"
#include "world/props/prop.h"
#include "world/segment_records/filth_records.h"
#include "world/segment_records/segment_header.h"
#include "world/segment_records/segment_writer.h"
#include "world/segments/grid_maths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <string>

namespace
{
constexpr uint32_t kLayers = 21;

// A solid cell of the given sprite set and tile, with byte 1 overwritten by the edge bits; in the
// counter test the set bits of its high nibble are the collision sides (0xF0 four, 0x31 two, 0x10
// one).
TileCell Tile(uint8_t spriteTile, uint8_t edges = 0, uint8_t spriteSet = 1)
{
    TileCell cell = TileCell::Make(true, 0, spriteSet, spriteTile, 0);
    cell.bytes[1] = edges;
    return cell;
}

// Bytes 0 and 1 take the 16 side bits low byte first, so 0x9071 gives bytes 0x71 and 0x90; byte 2
// is the join value.
FilthEntry Filth(uint16_t sides, uint8_t join = 0)
{
    FilthEntry entry;
    entry.bytes[0] = uint8_t(sides);
    entry.bytes[1] = uint8_t(sides >> 8);
    entry.bytes[2] = join;
    return entry;
}

// Props stand on layer group 19, and only id, position, rotation and group vary between tests; the
// creating reference is released once the prop has been added.
void AddProp(SegmentData& segment, uint32_t id, float x, float y, float rotation = 0.0f, uint32_t group = 1)
{
    qo_prop* prop = new qo_prop;
    prop->id = id;
    prop->x = x;
    prop->y = y;
    prop->rotation = rotation;
    prop->prop_group = group;
    prop->layer_group = 19;
    segment.AddProp(prop);
    prop->Release();
}

// What a segment holds, as the blobs keep it: solid cells of every layer, filth under solid main-layer
// tiles, and props by id with their stored precision.
std::string Snapshot(const SegmentData& segment)
{
    std::string text = "uid " + std::to_string(segment.levelUid) + "\n";
    char line[160];
    for (uint32_t layer = 0; layer < segment.LayerCount(); ++layer)
    {
        for (int32_t y = 0; y < int32_t(segment.Size()); ++y)
        {
            for (int32_t x = 0; x < int32_t(segment.Size()); ++x)
            {
                const TileCell cell = segment.Cell(layer, x, y);
                // Cells that are not solid are left out, so a cell made not solid compares equal
                // to an empty one.
                if (!cell.Solid())
                    continue;
                text +=
                    "tile " + std::to_string(layer) + " " + std::to_string(x) + "," + std::to_string(y) + ":";
                for (uint8_t byte : cell.bytes)
                    text += " " + std::to_string(byte);
                text += "\n";
                const FilthEntry filth = segment.Filth(x, y);
                // Filth is listed only under solid main-layer cells, so filth without a tile under
                // it does not count as part of the state.
                if (layer == kMainLayer && !filth.Empty())
                {
                    text += "filth";
                    for (uint8_t byte : filth.bytes)
                        text += " " + std::to_string(byte);
                    text += "\n";
                }
            }
        }
    }
    // Props are keyed by id, so the order a segment lists them in does not matter.
    std::map<uint32_t, std::string> props;
    for (const qo_prop* prop : segment.Props())
    {
        float turn = std::fmod(prop->rotation, 360.0f);
        // Rotation is brought into [0, 360): -180 gives fmod -180, plus 360 is 180, so -180 and
        // 180 print alike; of the scales only the sign is compared.
        turn = turn < 0.0f ? turn + 360.0f : turn;
        std::snprintf(line, sizeof line, "prop %u %.4f %.4f %.1f %d %d %u %u %u %u %u %u\n", prop->id,
                      prop->x, prop->y, turn, prop->scale_x > 0 ? 1 : 0, prop->scale_y > 0 ? 1 : 0,
                      prop->prop_set, prop->prop_group, prop->prop_index, prop->palette, prop->layer_group,
                      prop->layer_sub);
        props[prop->id] = line;
    }
    for (const auto& [id, entry] : props)
        text += entry;
    return text;
}

using Fill = std::function<void(SegmentData&)>;

struct LawCase
{
    const char* what;
    Fill stored;
    Fill current;
};

// Reading the stored blob and then the blob written against it gives the current segment.
void CheckLaw(const LawCase& c)
{
    SCOPED_TRACE(c.what);
    SegmentData stored(3, -2, kSegmentTiles, kLayers);
    c.stored(stored);
    // Written against nothing, this is the whole stored state; an empty segment gives an empty
    // blob, which is skipped when reading.
    const SegmentBlob base = WriteSegment(stored, 3, 14, nullptr);

    SegmentData current(3, -2, kSegmentTiles, kLayers);
    c.current(current);
    // Written against the base, this holds only what differs from it.
    const SegmentBlob difference = WriteSegment(current, 3, 14, &base);

    SegmentData read(3, -2, kSegmentTiles, kLayers);
    // Reading into a fresh segment in this order, base first, is what must rebuild the current
    // state.
    if (base)
    {
        ASSERT_TRUE(ReadSegmentRecords(read, base));
    }
    if (difference)
    {
        ASSERT_TRUE(ReadSegmentRecords(read, difference));
    }
    EXPECT_EQ(Snapshot(read), Snapshot(current));

    // The same state written against itself holds no change at all.
    SegmentData again(3, -2, kSegmentTiles, kLayers);
    c.current(again);
    const SegmentBlob whole = WriteSegment(again, 3, 14, nullptr);
    // An identical state may still yield a blob, but its header must name no record kinds.
    const SegmentBlob none = WriteSegment(again, 3, 14, &whole);
    if (none)
    {
        SegmentHeader header;
        ASSERT_TRUE(ReadSegmentHeader(none.Data(), none.Size(), header));
        EXPECT_EQ(header.kinds, 0u);
    }
}

// Leaves the segment empty, so writing it gives no blob.
const Fill kNothing = [](SegmentData&) {};

TEST(SegmentRecords, TileDifferencesReadOnTopOfTheStoredTilesGiveTheCurrentTiles)
{
    const LawCase cases[] = {
        {"no stored blob", kNothing,
         [](SegmentData& s)
         {
             // With no stored blob, the difference alone must carry every tile, on both the main
             // layer and layer 5.
             s.SetCell(kMainLayer, 0, 0, Tile(1, 0xF3));
             s.SetCell(5, 15, 15, Tile(2));
         }},
        {"unchanged", [](SegmentData& s) { s.SetCell(kMainLayer, 4, 4, Tile(1)); },
         [](SegmentData& s) { s.SetCell(kMainLayer, 4, 4, Tile(1)); }},
        {"one byte changed, one added, one removed",
         [](SegmentData& s)
         {
             s.SetCell(kMainLayer, 1, 1, Tile(1));
             s.SetCell(kMainLayer, 2, 2, Tile(2));
         },
         [](SegmentData& s)
         {
             s.SetCell(kMainLayer, 1, 1, Tile(1, 0x11));
             s.SetCell(kMainLayer, 3, 3, Tile(3));
         }},
        {"layers appear and vanish", [](SegmentData& s) { s.SetCell(3, 7, 8, Tile(4)); },
         [](SegmentData& s)
         {
             s.SetCell(kMainLayer, 7, 8, Tile(4));
             s.SetCell(20, 0, 15, Tile(5));
         }},
        {"a tile made not solid", [](SegmentData& s) { s.SetCell(kMainLayer, 9, 9, Tile(6)); },
         [](SegmentData& s) { s.SetCell(kMainLayer, 9, 9, TileCell::Make(false, 0, 1, 6, 0)); }},
        {"everything removed", [](SegmentData& s) { s.SetCell(0, 0, 0, Tile(1)); }, kNothing},
    };
    for (const LawCase& c : cases)
        CheckLaw(c);
}

TEST(SegmentRecords, FilthDifferencesReadOnTopOfTheStoredFilthGiveTheCurrentFilth)
{
    const auto floor = [](SegmentData& s)
    {
        for (int32_t x = 0; x < 4; ++x)
            s.SetCell(kMainLayer, x, 5, Tile(1));
    };
    const LawCase cases[] = {
        {"new filth", floor,
         [&](SegmentData& s)
         {
             floor(s);
             s.SetFilth(1, 5, Filth(0x0001, 3));
             s.SetFilth(2, 5, Filth(0x9000));
         }},
        {"filth cleaned and changed",
         [&](SegmentData& s)
         {
             floor(s);
             s.SetFilth(0, 5, Filth(0x0002));
             s.SetFilth(1, 5, Filth(0x0003));
         },
         [&](SegmentData& s)
         {
             floor(s);
             s.SetFilth(1, 5, Filth(0x0033));
         }},
        {"the tile under the filth removed",
         [&](SegmentData& s)
         {
             floor(s);
             s.SetFilth(3, 5, Filth(0x0004));
         },
         [](SegmentData& s) { s.SetFilth(3, 5, Filth(0x0004)); }},
        {"filth where no tile is solid stays out", kNothing,
         [](SegmentData& s) { s.SetFilth(8, 8, Filth(0x1111)); }},
    };
    for (const LawCase& c : cases)
        CheckLaw(c);
}

TEST(SegmentRecords, PropDifferencesReadOnTopOfTheStoredPropsGiveTheCurrentProps)
{
    const LawCase cases[] = {
        {"new props", kNothing,
         [](SegmentData& s)
         {
             AddProp(s, 111, 10.0f, -20.5f, -90.0f);
             AddProp(s, 112, 2400.125f, 0.0f, 45.0f);
         }},
        {"moved, removed, kept, added",
         [](SegmentData& s)
         {
             AddProp(s, 1, 0.0f, 0.0f);
             AddProp(s, 2, 5.0f, 5.0f);
             AddProp(s, 3, 6.0f, 6.0f, 180.0f);
         },
         [](SegmentData& s)
         {
             AddProp(s, 1, 100.0f, 0.0f);
             AddProp(s, 3, 6.0f, 6.0f, -180.0f);
             AddProp(s, 4, 7.0f, 7.0f, 0.0f, 9);
         }},
        {"a changed sprite", [](SegmentData& s) { AddProp(s, 5, 1.0f, 1.0f, 0.0f, 1); },
         [](SegmentData& s) { AddProp(s, 5, 1.0f, 1.0f, 0.0f, 2); }},
        {"all removed",
         [](SegmentData& s)
         {
             AddProp(s, 8, 1.0f, 1.0f);
             AddProp(s, 9, 1.0f, 1.0f);
         },
         kNothing},
    };
    for (const LawCase& c : cases)
        CheckLaw(c);
}

TEST(SegmentRecords, LevelUidAloneMakesABlob)
{
    SegmentData segment(0, 0, kSegmentTiles, kLayers);
    // An empty segment writes nothing at all.
    EXPECT_FALSE(WriteSegment(segment, 0, 0, nullptr));
    segment.levelUid = 0xDEADBEEF;
    const SegmentBlob blob = WriteSegment(segment, 5, 6, nullptr);
    // A level uid with no cells or props gives a blob of the 25-byte header alone, and header.size
    // is that whole length.
    ASSERT_EQ(blob.Size(), kSegmentHeaderBytes);
    SegmentHeader header;
    ASSERT_TRUE(ReadSegmentHeader(blob.Data(), blob.Size(), header));
    EXPECT_EQ(header.size, 25u);
    EXPECT_EQ(header.version, 6);
    EXPECT_EQ(header.x, 5);
    EXPECT_EQ(header.y, 6);
    EXPECT_EQ(header.levelUid, 0xDEADBEEFu);
    EXPECT_EQ(header.kinds, 0u);
}

TEST(SegmentRecords, CountersFollowTheWrittenCells)
{
    SegmentData segment(0, 0, kSegmentTiles, kLayers);
    segment.SetCell(kMainLayer, 0, 0, Tile(1, 0xF0));    // four collision sides
    segment.SetCell(kMainLayer, 1, 0, Tile(21, 0x31));   // two, and a filth block (1, 21)
    segment.SetCell(kMainLayer, 2, 0, Tile(2, 0x10, 5)); // one, and a filth block (5, 2)
    segment.SetCell(4, 0, 0, Tile(1, 0xF0));             // not the main layer
    // Two filthy sides and a spike on the first tile; filth over an empty cell counts for nothing.
    segment.SetFilth(0, 0, Filth(0x9071));
    segment.SetFilth(5, 5, Filth(0x1111));

    const SegmentBlob blob = WriteSegment(segment, 0, 0, nullptr);
    SegmentHeader header;
    ASSERT_TRUE(ReadSegmentHeader(blob.Data(), blob.Size(), header));
    // The main-layer cells give 4, 2 and 1 collision sides; the layer 4 cell adds nothing.
    EXPECT_EQ(header.counters.tileEdges, 4 + 2 + 1 - 1);
    EXPECT_EQ(header.counters.filthBlocks, 2);
    // Only the first tile's two filthy sides count; the filth at (5, 5) sits over an empty cell.
    EXPECT_EQ(header.counters.filth, 2);
    EXPECT_EQ(header.counters.enemies, 0);
    EXPECT_EQ(header.kinds, uint32_t(kKindTiles | kKindFilth));

    // Against the stored state the counts are the changes: one filth block replaced, filth cleaned.
    SegmentData later(0, 0, kSegmentTiles, kLayers);
    ASSERT_TRUE(ReadSegmentRecords(later, blob));
    later.SetCell(kMainLayer, 1, 0, Tile(22));
    later.SetFilth(0, 0, Filth(0x0001));
    const SegmentBlob difference = WriteSegment(later, 0, 0, &blob);
    ASSERT_TRUE(ReadSegmentHeader(difference.Data(), difference.Size(), header));
    // Replacing tile 21 by 22 at (1, 0) removes the filth block (1, 21), and going from 0x9071 to
    // 0x0001 leaves one filthy side instead of two.
    EXPECT_EQ(header.counters.filthBlocks, -1);
    EXPECT_EQ(header.counters.filth, -1);
    EXPECT_EQ(header.counters.tileEdges, 0);
}

TEST(SegmentRecords, FilthEdgeCountDelta)
{
    // Per the cases, 0x7531 against nothing adds four and 0x9F08 adds none, while going from
    // 0x1111 to 0x0001 gives -3: the first mask's count less the second's.
    EXPECT_EQ(tile_filth_edge_count_delta(0x7531, 0x0000), 4);
    EXPECT_EQ(tile_filth_edge_count_delta(0x9F08, 0x0000), 0);
    EXPECT_EQ(tile_filth_edge_count_delta(0x0001, 0x1111), -3);
}

TEST(SegmentRecords, PropFieldsAsStored)
{
    SegmentData segment(0, 0, kSegmentTiles, kLayers);
    AddProp(segment, 7, -3.5f, 1.25f, -90.0f);
    qo_prop& prop = *segment.Props()[0];
    prop.scale_x = -2.0f;
    prop.prop_set = 300; // beyond its 8 bits: kept at the largest value
    const SegmentBlob blob = WriteSegment(segment, 0, 0, nullptr);

    qoBitStream reader;
    reader.Attach(blob.Data(), uint32_t(blob.Size()));
    reader.SetPosition(kSegmentHeaderBytes * 8);
    // The prop record follows the header: a 16-bit count, then the 32-bit id.
    EXPECT_EQ(reader.ReadU16(), 1);
    EXPECT_EQ(reader.ReadU32(), 7u);
    reader.SetPosition(reader.GetPosition() + 8 + 8 + 32 + 32);
    // The rotation is kept in 16 bits as a share of a full turn: -90 becomes 270, and 270 / 360 *
    // 65536 is 49152.
    EXPECT_EQ(reader.ReadU32(16), 49152u);

    SegmentData read(0, 0, kSegmentTiles, kLayers);
    ASSERT_TRUE(ReadSegmentRecords(read, blob));
    ASSERT_EQ(read.Props().size(), 1u);
    const qo_prop& back = *read.Props()[0];
    EXPECT_EQ(back.x, -3.5f);
    EXPECT_EQ(back.y, 1.25f);
    EXPECT_NEAR(back.rotation, 270.0f, 0.01f);
    // Only the sign of a scale is kept, so -2 reads back as -1 and the unset scale_y as 1.
    EXPECT_EQ(back.scale_x, -1.0f);
    EXPECT_EQ(back.scale_y, 1.0f);
    EXPECT_EQ(back.prop_set, 255u);
    EXPECT_EQ(back.home_x, 0);
}

// A blob written by hand: header of the given version, then the given record bits.
std::vector<uint8_t> HandBlob(uint16_t version, uint32_t kinds,
                              const std::function<void(qoBitStream&)>& records)
{
    // Version 4 headers are 13 bytes: size 4, version 2, three single bytes and kinds 4. Version 5
    // adds the 4-byte uid and two 2-byte counters, giving 21; version 6 adds two more counters,
    // giving 25.
    const uint32_t headerBytes = version >= 6 ? 25 : version == 5 ? 21 : 13;
    qoBitStream measure;
    // A first pass writes the records into a stream with no buffer, starting at the header's
    // length, only to learn the total size.
    measure.SetPosition(headerBytes * 8);
    records(measure);
    const uint32_t size = measure.GetBytesUsed();
    std::vector<uint8_t> bytes(size);
    qoBitStream writer;
    writer.Attach(static_cast<void*>(bytes.data()), size);
    // The header's first field is the blob's whole length in bytes.
    writer.WriteUInt(size, 32);
    writer.WriteUInt(version, 16);
    writer.WriteUInt(1, 8);
    writer.WriteUInt(2, 8);
    writer.WriteUInt(0, 8);
    if (version >= 5)
    {
        // The uid is 99 and the counters are 3 and 4, then 5 and 6 from version 6, which the
        // version test expects to read back.
        writer.WriteUInt(99, 32);
        writer.WriteUInt(3, 16);
        writer.WriteUInt(4, 16);
    }
    if (version >= 6)
    {
        writer.WriteUInt(5, 16);
        writer.WriteUInt(6, 16);
    }
    writer.WriteUInt(kinds, 32);
    records(writer);
    return bytes;
}

void OneTile(qoBitStream& w, uint32_t layer, uint32_t count, uint32_t x, uint32_t y)
{
    w.WriteUInt(1, 8);
    w.WriteUInt(layer, 8);
    // The count has 10 bits, so 1024 is written as 0.
    w.WriteUInt(count & 1023, 10);
    const TileCell cell = Tile(8);
    for (uint32_t i = 0; i < count; ++i)
    {
        // Cell positions take 5 bits each and the cell itself 104 bits, its 13 bytes.
        w.WriteUInt(x, 5);
        w.WriteUInt(y, 5);
        w.WriteBits(cell.bytes, 104);
    }
}

TEST(SegmentRecords, OlderHeadersAreShorterAndCarryFewerCounts)
{
    struct Case
    {
        uint16_t version;
        uint32_t headerBytes;
        uint32_t levelUid;
        SegmentCounters counters;
    };
    // Version 4 carries no uid and no counters, version 5 the uid and two counters, version 6 all
    // four.
    const Case cases[] = {
        {4, 13, 0, {0, 0, 0, 0}},
        {5, 21, 99, {3, 4, 0, 0}},
        {6, 25, 99, {3, 4, 5, 6}},
    };
    for (const Case& c : cases)
    {
        const auto bytes =
            HandBlob(c.version, kKindTiles, [](qoBitStream& w) { OneTile(w, kMainLayer, 1, 3, 4); });
        SegmentHeader header;
        ASSERT_TRUE(ReadSegmentHeader(bytes.data(), bytes.size(), header)) << c.version;
        EXPECT_EQ(header.headerBytes, c.headerBytes);
        SegmentData segment(0, 0, kSegmentTiles, kLayers);
        ASSERT_TRUE(ReadSegmentRecords(segment, bytes.data(), bytes.size())) << c.version;
        EXPECT_EQ(segment.Cell(kMainLayer, 3, 4), Tile(8)) << c.version;
        EXPECT_EQ(segment.levelUid, c.levelUid);
        EXPECT_EQ(segment.counters.filth, c.counters.filth);
        EXPECT_EQ(segment.counters.enemies, c.counters.enemies);
        EXPECT_EQ(segment.counters.tileEdges, c.counters.tileEdges);
        EXPECT_EQ(segment.counters.filthBlocks, c.counters.filthBlocks);
        EXPECT_EQ(segment.version, c.version);
    }
    const auto newer = HandBlob(7, kKindTiles, [](qoBitStream& w) { OneTile(w, kMainLayer, 1, 3, 4); });
    SegmentData segment(0, 0, kSegmentTiles, kLayers);
    testing::internal::CaptureStderr();
    // Version 7 is newer than the reader knows: the read fails, prints one line and leaves the
    // segment untouched.
    EXPECT_FALSE(ReadSegmentRecords(segment, newer.data(), newer.size()));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Segment data invalid!\n");
    EXPECT_EQ(segment.Cell(kMainLayer, 3, 4), TileCell{});
}

TEST(SegmentRecords, ACountOfZeroMeans1024AndOutOfRangeCellsAreSkipped)
{
    // A zero count is read as 1024 cells, and all of them must be consumed for the read to
    // succeed.
    const auto full = HandBlob(6, kKindTiles, [](qoBitStream& w) { OneTile(w, kMainLayer, 1024, 2, 2); });
    SegmentData segment(0, 0, kSegmentTiles, kLayers);
    EXPECT_TRUE(ReadSegmentRecords(segment, full.data(), full.size()));
    EXPECT_EQ(segment.Cell(kMainLayer, 2, 2), Tile(8));

    struct Case
    {
        uint32_t layer, x, y;
    };
    // Layers 21 and 250 lie past the segment's 21 layers; x = 16 and y = 31 fit their 5-bit fields
    // but lie past the segment's cells.
    for (const Case& c : {Case{21, 0, 0}, Case{250, 0, 0}, Case{kMainLayer, 16, 0}, Case{kMainLayer, 0, 31}})
    {
        const auto bytes = HandBlob(6, kKindTiles, [&](qoBitStream& w) { OneTile(w, c.layer, 1, c.x, c.y); });
        SegmentData skipped(0, 0, kSegmentTiles, kLayers);
        EXPECT_TRUE(ReadSegmentRecords(skipped, bytes.data(), bytes.size()));
        // The read still succeeds, but nothing is written into the segment.
        EXPECT_FALSE(skipped.Changed()) << c.layer << " " << c.x << " " << c.y;
    }
}
} // namespace
