/*
 * Encodes a segment's tile layers as groups of changed cells and decodes them back into a segment.
 * Writing reserves zeroed count fields and fills them in with PatchField once a layer's cells are
 * known. It rewinds away a group, or the whole section, that turned out empty.
 */
#include "world/segment_records/tile_records.h"

#include "core/bit_stream.h"
#include "world/segment_records/record_bits.h"

#include <algorithm>
#include <bit>

namespace
{
// Layer numbers are stored in 8 bits.
constexpr uint32_t kMaxStoredLayers = 256;
// Ten bits of position plus the 104-bit cell make 114 bits per stored cell.
constexpr uint32_t kCellBits = 5 + 5 + TileCell::kBytes * 8;

bool IsFilthBlock(const TileCell& cell)
{
    return cell.Solid() && IsFilthBlockTile(cell.SpriteSet(), cell.SpriteTile());
}
} // namespace

bool WriteTileRecords(qoBitStream& writer, const SegmentData& segment, const SegmentData* stored,
                      SegmentCounters& counters)
{
    const uint32_t start = writer.GetPosition();
    writer.WriteUInt(0, 8);
    uint32_t groups = 0;
    const uint32_t layers = std::min(segment.LayerCount(), kMaxStoredLayers);
    const int32_t size = int32_t(segment.Size());
    for (uint32_t layer = 0; layer < layers; ++layer)
    {
        if (!segment.HasLayer(layer) && !(stored != nullptr && stored->HasLayer(layer)))
        {
            continue;
        }
        const uint32_t groupStart = writer.GetPosition();
        writer.WriteUInt(layer, 8);
        const uint32_t countPosition = writer.GetPosition();
        writer.WriteUInt(0, 10);
        uint32_t count = 0;
        for (int32_t y = 0; y < size; ++y)
        {
            for (int32_t x = 0; x < size; ++x)
            {
                const TileCell current = segment.Cell(layer, x, y);
                const TileCell old = stored != nullptr ? stored->Cell(layer, x, y) : TileCell{};
                // Cells that are non-solid on both sides are skipped even if their bytes differ. A
                // solid cell that became non-solid is written, so reading it over the stored blob
                // clears it.
                if (!(current.Solid() || old.Solid()) || current == old)
                {
                    continue;
                }
                writer.WriteUInt(uint32_t(x), 5);
                writer.WriteUInt(uint32_t(y), 5);
                writer.WriteBits(current.bytes, TileCell::kBytes * 8);
                ++count;
                if (layer == kMainLayer)
                {
                    // Each set bit in the high nibble of byte 1 is one edge: 0xB3 gives 1011,
                    // which is three edges.
                    counters.tileEdges += std::popcount(unsigned(current.bytes[1] >> 4));
                    // This is a net change: an old filth block replaced by a plain solid cell
                    // gives 0 - 1 = -1.
                    counters.filthBlocks += (IsFilthBlock(current) ? 1 : 0) - (IsFilthBlock(old) ? 1 : 0);
                }
            }
        }
        if (count == 0)
        {
            RewindWriter(writer, groupStart);
            continue;
        }
        // A 32 x 32 layer with every cell changed gives 1024, which is stored as 0.
        PatchField(writer, countPosition, EncodeCellCount(count), 10);
        ++groups;
    }
    if (groups == 0)
    {
        RewindWriter(writer, start);
        return false;
    }
    PatchField(writer, start, groups, 8);
    return true;
}

bool ReadTileRecords(qoBitStream& reader, SegmentData& segment)
{
    const uint32_t groups = reader.ReadU8();
    for (uint32_t group = 0; group < groups && !reader.Failed(); ++group)
    {
        const uint32_t layer = reader.ReadU8();
        const uint32_t count = DecodeCellCount(reader.ReadU32(10));
        // The group is refused before any read when the stream cannot hold its cells; a field of
        // 0, read as 1024, needs 116736 bits.
        if (reader.BitsLeft() < uint64_t(count) * kCellBits)
        {
            reader.SetFailed();
            break;
        }
        for (uint32_t i = 0; i < count; ++i)
        {
            const uint32_t x = reader.ReadU32(5);
            const uint32_t y = reader.ReadU32(5);
            TileCell cell;
            reader.ReadBits(cell.bytes, TileCell::kBytes * 8);
            // Out-of-range cells are still consumed, so the next group stays aligned.
            if (x < segment.Size() && y < segment.Size() && layer < segment.LayerCount())
            {
                segment.SetCell(layer, int32_t(x), int32_t(y), cell);
            }
        }
    }
    return !reader.Failed();
}
