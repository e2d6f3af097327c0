/*
 * Writes and reads a segment's filth as cell records: a 10-bit encoded count, then x, y and the
 * raw filth bytes for each cell. Only filth under solid main-layer tiles is considered, and the
 * writer keeps only cells that differ from the stored segment, or from empty when there is none.
 * While writing, it adjusts the filth counter by the change in filthy sides and lowers the
 * tile-edge counter by spike sides.
 */
#include "world/segment_records/filth_records.h"

#include "core/bit_stream.h"
#include "world/segment_records/record_bits.h"

namespace
{
// This is the bit length of one cell record. The reader uses it to check that the stream holds
// every claimed cell before it reads any.
constexpr uint32_t kCellBits = 5 + 5 + FilthEntry::kBytes * 8;

int FilthySides(uint16_t sides)
{
    int count = 0;
    for (int side = 0; side < 4; ++side)
    {
        // Each side is a 4-bit nibble, and values 1 to 7 count as filthy. For 0x0F31 the nibbles
        // are 1, 3, 15 and 0, which gives 2 filthy sides.
        const int value = sides >> (4 * side) & 15;
        count += (value >= 1 && value <= 7) ? 1 : 0;
    }
    return count;
}

int SpikeSides(const FilthEntry& entry)
{
    int count = 0;
    for (int side = 0; side < 4; ++side)
    {
        // A side value above 8 counts as a spike.
        count += entry.Side(side) > 8 ? 1 : 0;
    }
    return count;
}

FilthEntry FilthUnderSolid(const SegmentData* segment, int32_t x, int32_t y)
{
    // Filth under a non-solid tile, or on a missing segment, compares as empty.
    if (segment == nullptr || !segment->Cell(kMainLayer, x, y).Solid())
    {
        return FilthEntry{};
    }
    return segment->Filth(x, y);
}
} // namespace

int tile_filth_edge_count_delta(uint16_t sides, uint16_t otherSides)
{
    return FilthySides(sides) - FilthySides(otherSides);
}

bool WriteFilthRecords(qoBitStream& writer, const SegmentData& segment, const SegmentData* stored,
                       SegmentCounters& counters)
{
    const uint32_t start = writer.GetPosition();
    writer.WriteUInt(0, 10);
    uint32_t count = 0;
    const int32_t size = int32_t(segment.Size());
    for (int32_t y = 0; y < size; ++y)
    {
        for (int32_t x = 0; x < size; ++x)
        {
            const FilthEntry current = FilthUnderSolid(&segment, x, y);
            const FilthEntry old = FilthUnderSolid(stored, x, y);
            if (current == old)
            {
                continue;
            }
            writer.WriteUInt(uint32_t(x), 5);
            writer.WriteUInt(uint32_t(y), 5);
            writer.WriteBits(current.bytes, FilthEntry::kBytes * 8);
            ++count;
            // The filth counter moves by this cell's filthy sides minus the stored cell's.
            counters.filth += tile_filth_edge_count_delta(current.Sides(), old.Sides());
            counters.tileEdges -= SpikeSides(current);
        }
    }
    if (count == 0)
    {
        RewindWriter(writer, start);
        return false;
    }
    // The count passes through EncodeCellCount before patching, and ReadFilthRecords decodes it
    // with DecodeCellCount.
    PatchField(writer, start, EncodeCellCount(count), 10);
    return true;
}

bool ReadFilthRecords(qoBitStream& reader, SegmentData& segment)
{
    const uint32_t count = DecodeCellCount(reader.ReadU32(10));
    // The product is taken in 64 bits, so a large claimed count cannot wrap past the check.
    if (reader.BitsLeft() < uint64_t(count) * kCellBits)
    {
        reader.SetFailed();
        return false;
    }
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint32_t x = reader.ReadU32(5);
        const uint32_t y = reader.ReadU32(5);
        FilthEntry entry;
        reader.ReadBits(entry.bytes, FilthEntry::kBytes * 8);
        // Cells outside the segment are read and dropped, which keeps the stream aligned on the
        // records after them.
        if (x < segment.Size() && y < segment.Size())
        {
            segment.SetFilth(int32_t(x), int32_t(y), entry);
        }
    }
    return !reader.Failed();
}
