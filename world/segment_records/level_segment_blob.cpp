/*
 * Packs a block's slot blobs and its own blob into one zlib-compressed buffer behind a 17-byte
 * header, and unpacks it again. DeflateSegment concatenates the filled slots in index order with
 * the own blob last, then compresses them. ReadSegment validates the header sizes, inflates the
 * data, and parses every piece header before storing anything. Each slot is placed by the x and y
 * in its own piece header, and the own blob is always the last piece. On any fault the fail helper
 * logs the reason, clears the block and marks it failed.
 */
#include "world/segment_records/level_segment_blob.h"

#include "core/bit_stream.h"
#include "core/debug_stream.h"
#include "world/segment_records/segment_header.h"
#include "world/segment_records/segment_writer.h"
#include "world/segments/level_segment.h"

#include <zlib.h>

#include <cstring>
#include <vector>

namespace
{
// Far beyond any real block (256 segments of every tile layer), small enough that a forged size cannot
// exhaust memory.
constexpr uint32_t kMaxRawSize = 64u << 20;
// zlib never expands more than about this much, so a larger claimed raw size is a lie.
constexpr uint64_t kMaxInflateRatio = 1032;

// This is where one piece sits in the inflated buffer, with the segment position taken from its
// header.
struct Piece
{
    uint32_t offset;
    uint32_t size;
    uint8_t x;
    uint8_t y;
};
} // namespace

SegmentBlob DeflateSegment(const LevelSegment& block)
{
    // The own blob counts toward the raw size but not toward the slot count.
    size_t sum = block.OwnBlob().Size();
    uint32_t count = 0;
    for (int32_t i = 0; i < kBlockSlots; ++i)
    {
        if (block.Slot(i))
        {
            sum += block.Slot(i).Size();
            ++count;
        }
    }
    // An empty block, or one past the raw-size cap, gives an empty blob.
    if (sum == 0 || sum > kMaxRawSize)
    {
        return {};
    }
    std::vector<uint8_t> raw;
    raw.reserve(sum);
    for (int32_t i = 0; i < kBlockSlots; ++i)
    {
        if (const SegmentBlob& slot = block.Slot(i))
        {
            raw.insert(raw.end(), slot.Data(), slot.Data() + slot.Size());
        }
    }
    if (block.OwnBlob())
    {
        raw.insert(raw.end(), block.OwnBlob().Data(), block.OwnBlob().Data() + block.OwnBlob().Size());
    }

    // compressBound is the worst case. compress2 then shrinks compressedSize to the bytes it
    // actually used.
    uLongf compressedSize = compressBound(uLong(sum));
    std::vector<uint8_t> compressed(compressedSize);
    if (compress2(compressed.data(), &compressedSize, raw.data(), uLong(sum), Z_DEFAULT_COMPRESSION) != Z_OK)
    {
        return {};
    }
    // The header fields are 4+4+2+2+2+2+1 bytes, which is the 17 of kLevelSegmentHeaderBytes.
    const uint32_t total = uint32_t(compressedSize) + kLevelSegmentHeaderBytes;
    SegmentBlob out(total);
    if (!out)
    {
        return {};
    }
    qoBitStream writer;
    writer.Attach(static_cast<void*>(out.Data()), total);
    writer.WriteUInt(total, 32);
    writer.WriteUInt(sum, 32);
    writer.WriteUInt(uint16_t(block.X()), 16);
    writer.WriteUInt(uint16_t(block.Y()), 16);
    writer.WriteUInt(kLevelSegmentBlobVersion, 16);
    writer.WriteUInt(count, 16);
    writer.WriteUInt(block.OwnBlob() ? 1 : 0, 8);
    std::memcpy(out.Data() + kLevelSegmentHeaderBytes, compressed.data(), compressedSize);
    return out;
}

bool ReadSegment(LevelSegment& block, const uint8_t* data, size_t size)
{
    const auto fail = [&block](const char* why)
    {
        debugStream << "Level segment invalid: " << why << "\n";
        block.Clear();
        block.failed = true;
        return false;
    };
    if (data == nullptr || size < kLevelSegmentHeaderBytes)
    {
        return fail("too short");
    }
    qoBitStream header;
    header.Attach(data, kLevelSegmentHeaderBytes);
    const uint32_t total = header.ReadU32();
    const uint32_t rawSize = header.ReadU32();
    // The coordinates are read back as signed 16-bit values, so negative block positions survive
    // the uint16 cast made in DeflateSegment.
    const int16_t x = int16_t(header.ReadU16());
    const int16_t y = int16_t(header.ReadU16());
    header.ReadU16(); // version: every version read so far has this layout
    const uint32_t count = header.ReadU16();
    const bool hasExtra = header.ReadU8() != 0;
    block.SetCoordinates(x, y);
    // The total must fit within the bytes given, which rejects truncated data.
    if (total < kLevelSegmentHeaderBytes || total > size)
    {
        return fail("size");
    }
    const uint32_t compressedSize = total - kLevelSegmentHeaderBytes;
    // The claimed raw size is bounded by the compressed size. For example, 100 compressed bytes
    // allow at most 100*1032+64 = 103264 raw bytes.
    if (rawSize == 0 || rawSize > kMaxRawSize || rawSize > uint64_t(compressedSize) * kMaxInflateRatio + 64 ||
        count > uint32_t(kBlockSlots))
    {
        return fail("raw size or count");
    }

    std::vector<uint8_t> raw(rawSize);
    uLongf rawLength = rawSize;
    // The inflated length must match the header exactly, or the piece offsets would not line up.
    if (uncompress(raw.data(), &rawLength, data + kLevelSegmentHeaderBytes, compressedSize) != Z_OK ||
        rawLength != rawSize)
    {
        return fail("uncompress");
    }

    // Every piece is checked before any is stored, so a bad block leaves nothing half read.
    std::vector<Piece> pieces;
    uint32_t offset = 0;
    // The loop runs over the slot pieces plus one for the own blob. Each header check is given
    // only the bytes left after the current offset.
    for (uint32_t i = 0; i < count + (hasExtra ? 1 : 0); ++i)
    {
        SegmentHeader segment;
        if (!ReadSegmentHeader(raw.data() + offset, rawSize - offset, segment))
        {
            return fail("segment header");
        }
        pieces.push_back({offset, segment.size, segment.x, segment.y});
        offset += segment.size;
    }

    block.failed = false;
    for (uint32_t i = 0; i < count; ++i)
    {
        const Piece& piece = pieces[i];
        // The slot index comes from the piece's own x and y, so its position in the stream does
        // not decide its slot.
        block.StoreSlot(piece.y * kBlockSegments + piece.x,
                        SegmentBlob::Copy(raw.data() + piece.offset, piece.size));
    }
    if (hasExtra)
    {
        const Piece& piece = pieces.back();
        // The own blob's records are read into the block's contents as soon as it is stored.
        block.StoreOwnBlob(SegmentBlob::Copy(raw.data() + piece.offset, piece.size));
        ReadSegmentRecords(block.Contents(), block.OwnBlob());
    }
    return true;
}
