/*
 * Turns a resident segment into a blob and reads blobs back. Writing decodes any stored blob into
 * a scratch segment so the record writers emit only differences. It then runs them twice, once to
 * measure and once into a buffer of that size, and fills the header last. Reading checks the
 * header, then runs the record readers in the order tiles, filth, props, entities, and stops once
 * the stream fails.
 */
#include "world/segment_records/segment_writer.h"

#include "core/bit_stream.h"
#include "core/debug_stream.h"
#include "world/segment_records/entity_records.h"
#include "world/segment_records/filth_records.h"
#include "world/segment_records/prop_records.h"
#include "world/segment_records/segment_header.h"
#include "world/segment_records/tile_records.h"

#include <memory>

namespace
{
// The stored blob's entity records, read in place by the entity writer: each pass starts them afresh.
struct StoredEntities
{
    const SegmentBlob* blob = nullptr;
    EntityRecordsAt at;
};

uint32_t WriteRecords(qoBitStream& writer, SegmentData& segment, const SegmentData* stored,
                      const StoredEntities& storedEntities)
{
    uint32_t kinds = 0;
    kinds |= WriteTileRecords(writer, segment, stored, segment.counters) ? uint32_t(kKindTiles) : 0u;
    kinds |= WriteFilthRecords(writer, segment, stored, segment.counters) ? uint32_t(kKindFilth) : 0u;
    kinds |= WritePropRecords(writer, segment, stored) ? uint32_t(kKindProps) : 0u;
    qoBitStream reader;
    // The reader is built anew on each call, so both passes compare against the entity records
    // from their first bit.
    if (storedEntities.at.present)
    {
        reader.Attach(storedEntities.blob->Data(), uint32_t(storedEntities.blob->Size()));
        reader.SetPosition(storedEntities.at.bit);
    }
    kinds |=
        WriteEntityRecords(writer, segment, storedEntities.at.present ? &reader : nullptr, segment.counters)
            ? uint32_t(kKindEntities)
            : 0u;
    return kinds;
}
} // namespace

SegmentBlob WriteSegment(SegmentData& segment, uint8_t cellX, uint8_t cellY, const SegmentBlob* stored)
{
    std::unique_ptr<SegmentData> old;
    StoredEntities storedEntities;
    if (stored != nullptr && *stored)
    {
        // A scratch segment of the same shape takes the stored tiles, filth and props. Its
        // entities stay in the blob, and only their bit position is kept.
        old = std::make_unique<SegmentData>(segment.X(), segment.Y(), segment.Size(), segment.LayerCount());
        ReadSegmentRecords(*old, *stored, &storedEntities.at);
        storedEntities.blob = stored;
    }

    qoBitStream measure;
    // The measuring stream has no buffer attached. It starts past the 25 header bytes, so its byte
    // count is the whole blob size.
    measure.SetPosition(kSegmentHeaderBytes * 8);
    // The record writers add to the counters, so each pass starts them from zero; otherwise the
    // second pass would double them.
    segment.counters = {};
    WriteRecords(measure, segment, old.get(), storedEntities);
    const uint32_t size = measure.GetBytesUsed();
    // With nothing past the header and no level uid, the segment has nothing to store.
    if (size == kSegmentHeaderBytes && segment.levelUid == 0)
    {
        return {};
    }

    SegmentBlob blob(size);
    if (!blob)
    {
        return {};
    }
    qoBitStream writer;
    writer.Attach(static_cast<void*>(blob.Data()), size);
    writer.SetPosition(kSegmentHeaderBytes * 8);
    segment.counters = {};
    const uint32_t kinds = WriteRecords(writer, segment, old.get(), storedEntities);
    // The same test, this time on the kinds that the real pass reports.
    if (kinds == 0 && segment.levelUid == 0)
    {
        return {};
    }
    // The header goes last, once the counts and kinds are known: 4 + 2 + 1 + 1 + 1 + 4 + 4 × 2 + 4
    // = 25 bytes, in the order ReadSegmentHeader reads them. A negative count is kept as its
    // 16-bit two's complement and comes back through int16_t.
    writer.SetPosition(0);
    writer.WriteUInt(size, 32);
    writer.WriteUInt(kSegmentBlobVersion, 16);
    writer.WriteUInt(cellX, 8);
    writer.WriteUInt(cellY, 8);
    writer.WriteUInt(0, 8);
    writer.WriteUInt(segment.levelUid, 32);
    writer.WriteUInt(uint16_t(segment.counters.filth), 16);
    writer.WriteUInt(uint16_t(segment.counters.enemies), 16);
    writer.WriteUInt(uint16_t(segment.counters.tileEdges), 16);
    writer.WriteUInt(uint16_t(segment.counters.filthBlocks), 16);
    writer.WriteUInt(kinds, 32);
    return blob;
}

bool ReadSegmentRecords(SegmentData& segment, const uint8_t* data, size_t size,
                        EntityRecordsAt* leaveEntities)
{
    SegmentHeader header;
    if (!ReadSegmentHeader(data, size, header))
    {
        debugStream << "Segment data invalid!\n";
        return false;
    }
    segment.version = header.version;
    segment.levelUid = header.levelUid;
    segment.counters = header.counters;

    qoBitStream reader;
    // Bounded by the size the blob records for itself rather than by the bytes supplied.
    reader.Attach(data, header.size);
    reader.SetPosition(header.headerBytes * 8);
    if ((header.kinds & kKindTiles) != 0)
    {
        ReadTileRecords(reader, segment);
    }
    if ((header.kinds & kKindFilth) != 0 && !reader.Failed())
    {
        ReadFilthRecords(reader, segment);
    }
    if ((header.kinds & kKindProps) != 0 && !reader.Failed())
    {
        ReadPropRecords(reader, segment);
    }
    if ((header.kinds & kKindEntities) != 0 && !reader.Failed())
    {
        // Only the start bit is recorded, so the entity records are read later from the same blob.
        if (leaveEntities != nullptr)
        {
            leaveEntities->present = true;
            leaveEntities->bit = reader.GetPosition();
        }
        else
        {
            ReadEntityRecords(reader, segment);
        }
    }
    if (reader.Failed())
    {
        debugStream << "Segment data truncated!\n";
        return false;
    }
    return true;
}
