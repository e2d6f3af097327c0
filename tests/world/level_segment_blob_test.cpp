/*
 * Tests the stored form of a level block. DeflateSegment packs a block's slot blobs and its own
 * blob behind a 17-byte header followed by zlib data, and ReadSegment unpacks them. RichSegment
 * and StoredBlock build blocks from segments that hold cells, filth and a prop. Round trips must
 * reproduce every blob and the stored bytes, while truncated, bit-flipped or forged input must be
 * rejected with no blobs left behind. ReadSegmentRecords, which parses a single segment blob, is
 * held to the same rule for cut and flipped blobs.
 */
#include "core/bit_stream.h"
#include "world/props/prop.h"
#include "world/segment_records/level_segment_blob.h"
#include "world/segment_records/segment_writer.h"
#include "world/segments/level_segment.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <random>
#include <vector>

namespace
{
// The layer count passed to every SegmentData here.
constexpr uint32_t kLayers = 21;

SegmentBlob RichSegment(int32_t x, int32_t y, uint8_t seed)
{
    SegmentData segment(x, y, kSegmentTiles, kLayers);
    for (int32_t i = 0; i < 16; ++i)
    {
        // The seed shifts layer, sprite and position, so segments built with different seeds
        // differ.
        TileCell cell = TileCell::Make(true, (i + seed) % 21, 1, uint8_t(i + seed), 2);
        cell.bytes[1] = uint8_t(0xF0 | i);
        // (3i + seed) % 16 is a permutation of 0..15 because 3 and 16 share no factor, so the 16
        // main-layer cells fill distinct rows; layer 3 takes the anti-diagonal.
        segment.SetCell(kMainLayer, i, (i * 3 + seed) % 16, cell);
        segment.SetCell(3, 15 - i, i, cell);
        FilthEntry filth;
        // Filth byte 0 cycles through 0x00, 0x11 ... 0x77.
        filth.bytes[0] = uint8_t(0x11 * (i % 8));
        filth.bytes[5] = seed;
        segment.SetFilth(i, (i * 3 + seed) % 16, filth);
    }
    qo_prop* prop = new qo_prop;
    prop->id = 200 + seed;
    prop->x = float(x * 768 + 10);
    prop->y = float(y * 768 + 20);
    segment.AddProp(prop);
    prop->Release();
    segment.levelUid = 1000u + seed;
    // x & 15 and y & 15 give the segment's place in its block. (-31, -31) gives (1, 1), stored in
    // slot 17 = 1 * 16 + 1; (-17, -17) gives (15, 15), slot 255.
    return WriteSegment(segment, uint8_t(x & 15), uint8_t(y & 15), nullptr);
}

// A block with three segments and backdrop props of its own.
std::vector<uint8_t> StoredBlock(LevelSegment& block)
{
    // All three segments lie in block (-2, -2), which covers segment coordinates -32 to -17.
    block.StoreSlot(0, RichSegment(-32, -32, 1));
    block.StoreSlot(17, RichSegment(-31, -31, 2));
    block.StoreSlot(255, RichSegment(-17, -17, 3));
    SegmentData backdrop(-2, -2, 2, 1);
    qo_prop* prop = new qo_prop;
    prop->id = 5;
    prop->layer_group = 2;
    backdrop.AddProp(prop);
    prop->Release();
    block.StoreOwnBlob(WriteSegment(backdrop, 0, 0, nullptr));
    // The block is deflated with its three slot blobs and its own backdrop blob.
    const SegmentBlob stored = DeflateSegment(block);
    return {stored.Data(), stored.Data() + stored.Size()};
}

TEST(LevelSegmentBlob, DeflateAndReadRoundTrip)
{
    LevelSegment block(-2, -2);
    const std::vector<uint8_t> stored = StoredBlock(block);

    qoBitStream header;
    header.Attach(stored.data(), uint32_t(stored.size()));
    // The header's first word is the total stored size, and the second is the raw size checked
    // below.
    EXPECT_EQ(header.ReadU32(), stored.size());
    const uint32_t raw = header.ReadU32();
    EXPECT_EQ(int16_t(header.ReadU16()), -2);
    EXPECT_EQ(int16_t(header.ReadU16()), -2);
    // 14 matches the value the hand-built header in the forged test writes. 3 counts the slot
    // blobs, and the final byte is 1 because the block has its own blob.
    EXPECT_EQ(header.ReadU16(), 14);
    EXPECT_EQ(header.ReadU16(), 3);
    EXPECT_EQ(header.ReadU8(), 1);
    // The raw size is the sum of the uncompressed blobs.
    EXPECT_EQ(raw,
              block.Slot(0).Size() + block.Slot(17).Size() + block.Slot(255).Size() + block.OwnBlob().Size());

    LevelSegment read(0, 0);
    ASSERT_TRUE(ReadSegment(read, stored.data(), stored.size()));
    EXPECT_EQ(read.X(), -2);
    EXPECT_EQ(read.Y(), -2);
    EXPECT_FALSE(read.failed);
    // Every slot is compared, the empty ones included.
    for (int32_t slot = 0; slot < kBlockSlots; ++slot)
    {
        EXPECT_TRUE(read.Slot(slot).SameAs(block.Slot(slot))) << slot;
    }
    EXPECT_TRUE(read.OwnBlob().SameAs(block.OwnBlob()));
    ASSERT_EQ(read.Contents().Props().size(), 1u);
    EXPECT_EQ(read.Contents().Props()[0]->id, 5u);

    // The same block deflates to the same bytes.
    const SegmentBlob again = DeflateSegment(read);
    // Deflating is deterministic, so the read block packs back to the identical stored bytes.
    EXPECT_EQ(std::vector<uint8_t>(again.Data(), again.Data() + again.Size()), stored);
    // And a block without blobs to nothing.
    EXPECT_FALSE(DeflateSegment(LevelSegment(0, 0)));
}

TEST(LevelSegmentBlob, EveryTruncatedPrefixIsRejected)
{
    LevelSegment block(-2, -2);
    const std::vector<uint8_t> stored = StoredBlock(block);
    testing::internal::CaptureStderr();
    for (size_t length = 0; length < stored.size(); ++length)
    {
        LevelSegment read(0, 0);
        // Every length from zero up to one byte short must fail and mark the block failed.
        EXPECT_FALSE(ReadSegment(read, stored.data(), length)) << length;
        EXPECT_TRUE(read.failed);
        EXPECT_FALSE(read.HasBlobs());
    }

    // Segment blobs cut short, their size field saying so, read what fits and never past it.
    const SegmentBlob& segment = block.Slot(17);
    for (size_t length = 0; length < segment.Size(); ++length)
    {
        std::vector<uint8_t> cut(segment.Data(), segment.Data() + length);
        // The size field is rewritten only when all 4 bytes are present, so the cut blob claims
        // exactly the length it has and still must not parse.
        if (length >= 4)
        {
            cut[0] = uint8_t(length);
            cut[1] = uint8_t(length >> 8);
            cut[2] = uint8_t(length >> 16);
            cut[3] = uint8_t(length >> 24);
        }
        SegmentData read(-31, -31, kSegmentTiles, kLayers);
        EXPECT_FALSE(ReadSegmentRecords(read, cut.data(), cut.size())) << length;
    }
    testing::internal::GetCapturedStderr();
}

TEST(LevelSegmentBlob, RandomBitFlipsNeverCrash)
{
    LevelSegment block(-2, -2);
    const std::vector<uint8_t> stored = StoredBlock(block);
    const std::vector<uint8_t> segment(block.Slot(17).Data(), block.Slot(17).Data() + block.Slot(17).Size());
    std::mt19937 random(1234);
    testing::internal::CaptureStderr();
    for (int round = 0; round < 600; ++round)
    {
        // Flips in the stored block, mostly caught by zlib.
        std::vector<uint8_t> bytes = stored;
        for (int flips = 1 + int(random() % 3); flips > 0; --flips)
        {
            const size_t bit = random() % (bytes.size() * 8);
            bytes[bit / 8] ^= uint8_t(1u << (bit % 8));
        }
        LevelSegment read(0, 0);
        // The result is ignored; only reaching the next round without a crash matters.
        ReadSegment(read, bytes.data(), bytes.size());

        // Flips in a segment blob itself, stored in a valid stream, then read as streaming reads it.
        std::vector<uint8_t> flipped = segment;
        for (int flips = 1 + int(random() % 4); flips > 0; --flips)
        {
            const size_t bit = random() % (flipped.size() * 8);
            flipped[bit / 8] ^= uint8_t(1u << (bit % 8));
        }
        LevelSegment carrier(0, 0);
        // Slot 3 carries the flipped blob inside a valid zlib stream, so the damage reaches the
        // record reader.
        carrier.StoreSlot(3, SegmentBlob::Copy(flipped.data(), flipped.size()));
        const SegmentBlob deflated = DeflateSegment(carrier);
        LevelSegment reread(0, 0);
        if (ReadSegment(reread, deflated.Data(), deflated.Size()))
        {
            for (int32_t slot = 0; slot < kBlockSlots; ++slot)
            {
                if (reread.Slot(slot))
                {
                    SegmentData segmentData(0, 0, kSegmentTiles, kLayers);
                    ReadSegmentRecords(segmentData, reread.Slot(slot));
                }
            }
        }
        SegmentData direct(0, 0, kSegmentTiles, kLayers);
        // The flipped blob is also read directly, without the block around it.
        ReadSegmentRecords(direct, flipped.data(), flipped.size());
    }
    testing::internal::GetCapturedStderr();
}

TEST(LevelSegmentBlob, ForgedSizesAndCountsAreRejected)
{
    LevelSegment block(1, 1);
    block.StoreSlot(5, RichSegment(5, 0, 4));
    SegmentBlob stored = DeflateSegment(block);
    // The raw size of the only blob, used for the off-by-one cases.
    const uint32_t rawSize = uint32_t(block.Slot(5).Size());
    // Returns a copy of the stored bytes with `bytes` little-endian bytes of value written at
    // offset.
    const auto patched = [&](size_t offset, uint32_t value, int bytes)
    {
        std::vector<uint8_t> copy(stored.Data(), stored.Data() + stored.Size());
        for (int i = 0; i < bytes; ++i)
            copy[offset + size_t(i)] = uint8_t(value >> (8 * i));
        return copy;
    };
    struct Case
    {
        const char* what;
        size_t offset;
        uint32_t value;
        int bytes;
    };
    // Offsets: 0 is the total size, 4 the raw size, 14 the 16-bit blob count and 16 the own-blob
    // byte.
    const Case cases[] = {
        {"size past the buffer", 0, uint32_t(stored.Size() + 1), 4},
        {"size under the header", 0, 3, 4},
        {"huge raw size", 4, 0xFFFFFFF0u, 4},
        {"no raw size", 4, 0, 4},
        {"raw size one short", 4, rawSize - 1, 4},
        {"raw size one long", 4, rawSize + 1, 4},
        {"more blobs than slots", 14, 257, 2},
        {"more blobs than the data holds", 14, 2, 2},
        {"an extra blob that is not there", 16, 1, 1},
    };
    testing::internal::CaptureStderr();
    for (const Case& c : cases)
    {
        const std::vector<uint8_t> bytes = patched(c.offset, c.value, c.bytes);
        LevelSegment read(0, 0);
        EXPECT_FALSE(ReadSegment(read, bytes.data(), bytes.size())) << c.what;
        EXPECT_FALSE(read.HasBlobs()) << c.what;
    }
    testing::internal::GetCapturedStderr();

    // A segment blob whose cell lies outside the block.
    std::vector<uint8_t> raw(block.Slot(5).Data(), block.Slot(5).Data() + block.Slot(5).Size());
    // Byte 6 becomes 16, one past the largest place 15 that x & 15 can give.
    raw[6] = 16;
    std::vector<uint8_t> compressed(compressBound(uLong(raw.size())));
    uLongf length = compressed.size();
    ASSERT_EQ(compress2(compressed.data(), &length, raw.data(), uLong(raw.size()), Z_DEFAULT_COMPRESSION),
              Z_OK);
    std::vector<uint8_t> bytes(17 + length);
    qoBitStream writer;
    writer.Attach(static_cast<void*>(bytes.data()), uint32_t(bytes.size()));
    // The header is written in the order read above: total size, raw size, x = 1, y = 1, 14, one
    // blob and no own blob.
    writer.WriteUInt(bytes.size(), 32);
    writer.WriteUInt(raw.size(), 32);
    writer.WriteUInt(1, 16);
    writer.WriteUInt(1, 16);
    writer.WriteUInt(14, 16);
    writer.WriteUInt(1, 16);
    writer.WriteUInt(0, 8);
    std::copy(compressed.begin(), compressed.begin() + std::ptrdiff_t(length), bytes.begin() + 17);
    LevelSegment read(0, 0);
    testing::internal::CaptureStderr();
    // The header and the compression are both valid, so the rejection comes from the out-of-block
    // cell alone.
    EXPECT_FALSE(ReadSegment(read, bytes.data(), bytes.size()));
    testing::internal::GetCapturedStderr();
}
} // namespace
