/*
 * Writes and reads the score list reply. After a versioned head come four 16-bit list sizes, two
 * ranks and a total, then all entries back to back. Reading checks the whole reply once, walking
 * every entry without keeping it and recording only the bit position where each starts.
 * ReadScoreRow later decodes one entry from such a position over the same bytes, so the caller
 * keeps buffer and positions together.
 */
#include "wire/score_list_reply.h"

#include <algorithm>
#include <limits>

namespace
{
// The bits of the smallest entry (a name of no bytes).
constexpr uint64_t kMinEntryBits = 32 + 16 + 32 + 32 + 32 + 16 + 8 + 8 + 32;

// The row is read into a local and copied out only when every field read, so `entry` is untouched
// on failure, and a null `entry` only checks the bytes. The field order here must match
// WriteEntries, not ScoreRow's member order.
bool ReadEntry(qoBitStream& reader, ScoreRow* entry)
{
    ScoreRow read;
    read.score_uid = reader.ReadU32();
    const uint32_t nameLength = reader.ReadU16();
    // The limit is tested before the text read, so a length of 40 fails at once instead of reading
    // 40 bytes.
    if (nameLength > kScoreNameLimit || !ReadReplyText(reader, nameLength, read.user_name))
        return false;
    read.rank = reader.ReadU32();
    read.user_uid = reader.ReadU32();
    read.replay_uid = reader.ReadU32();
    read.character_id = reader.ReadU16();
    read.score2 = reader.ReadU8();
    read.score1 = reader.ReadU8();
    read.time = reader.ReadU32();
    if (reader.Failed())
        return false;
    if (entry != nullptr)
        *entry = std::move(read);
    return true;
}

uint32_t Count16(size_t count)
{
    // 70000 rows count as 65535.
    return static_cast<uint32_t>(std::min<size_t>(count, std::numeric_limits<uint16_t>::max()));
}

void WriteEntries(qoBitStream& writer, const std::vector<ScoreRow>& entries)
{
    // The loop stops at the same clamp as the size written in the head, so extra rows are dropped
    // rather than written uncounted.
    for (size_t i = 0; i < Count16(entries.size()); ++i)
    {
        const ScoreRow& entry = entries[i];
        const std::string name = entry.user_name.substr(0, kScoreNameLimit);
        writer.WriteUInt(entry.score_uid, 32);
        writer.WriteUInt(name.size(), 16);
        WriteReplyText(writer, name);
        writer.WriteUInt(entry.rank, 32);
        writer.WriteUInt(entry.user_uid, 32);
        writer.WriteUInt(entry.replay_uid, 32);
        writer.WriteUInt(entry.character_id, 16);
        writer.WriteUInt(entry.score2, 8);
        writer.WriteUInt(entry.score1, 8);
        writer.WriteUInt(entry.time, 32);
    }
}
} // namespace

std::string WriteScoreListReply(const ScoreListRows& list)
{
    return WriteMeasuredReply(
        [&](qoBitStream& writer)
        {
            WriteReplyHead(writer, "VX_GSC", '1');
            writer.WriteUInt(kScoreListVersion, 32);
            // All four sizes precede any entry, in the same list order as the entries written
            // below, which the reader depends on.
            for (const auto* entries : {&list.ss, &list.ssUser, &list.speed, &list.speedUser})
                writer.WriteUInt(Count16(entries->size()), 16);
            writer.WriteUInt(list.rankSs, 32);
            writer.WriteUInt(list.rankSpeed, 32);
            writer.WriteUInt(list.total, 32);
            for (const auto* entries : {&list.ss, &list.ssUser, &list.speed, &list.speedUser})
                WriteEntries(writer, *entries);
        });
}

std::string WriteScoreListRefusal()
{
    return WriteMeasuredReply([](qoBitStream& writer) { WriteReplyHead(writer, "VX_GSC", '0'); });
}

ScoreListReply ReadScoreListReply(const uint8_t* data, size_t size)
{
    ScoreListReply reply;
    qoBitStream reader;
    reply.outcome = OpenVersionedReply(reader, data, size, "VX_GSC", kScoreListVersion, reply.version);
    if (reply.outcome != ReplyRead::Read)
        return reply;

    ScoreListCounts counts;
    counts.ss = reader.ReadU16();
    counts.ssUser = reader.ReadU16();
    counts.speed = reader.ReadU16();
    counts.speedUser = reader.ReadU16();
    counts.rankSs = reader.ReadU32();
    counts.rankSpeed = reader.ReadU32();
    counts.total = reader.ReadU32();
    // The sum is taken in 64 bits; four full lists make 4 × 65535 = 262140 entries.
    const uint64_t entries = uint64_t{counts.ss} + counts.ssUser + counts.speed + counts.speedUser;

    // A reply too short for its counts is refused before anything is sized by them.
    reply.outcome = ReplyRead::Malformed;
    // Each entry needs at least 32+16+32+32+32+16+8+8+32 = 208 bits, so 10 claimed entries with
    // 1500 bits left are refused before the reserve.
    if (reader.Failed() || entries * kMinEntryBits > reader.BitsLeft())
        return reply;
    std::vector<uint32_t> positions;
    positions.reserve(entries);
    for (uint64_t i = 0; i < entries; ++i)
    {
        // The positions are absolute bits from the start of the data, ready for ReadScoreRow over
        // the same buffer.
        positions.push_back(reader.GetPosition());
        if (!ReadEntry(reader, nullptr))
            return reply;
    }
    reply.outcome = ReplyRead::Read;
    reply.counts = counts;
    reply.positions = std::move(positions);
    return reply;
}

std::optional<ScoreRow> ReadScoreRow(const uint8_t* data, size_t size, uint32_t position)
{
    // For 26 bytes the last start this accepts is bit 207.
    if (uint64_t{position} >= uint64_t{size} * 8)
        return std::nullopt;
    qoBitStream reader;
    AttachReply(reader, data, size);
    reader.SetPosition(position);
    ScoreRow entry;
    if (!ReadEntry(reader, &entry))
        return std::nullopt;
    return entry;
}
