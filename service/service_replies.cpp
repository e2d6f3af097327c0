#include "service/service_replies.h"

#include "core/bit_stream.h"
#include "core/file_magic.h"

#include <algorithm>
#include <limits>

namespace
{
constexpr uint32_t kScoreListVersion = 2;

// Runs `write` once to measure and once into a buffer of the measured size.
template <typename Write> std::string WriteReply(const Write& write)
{
    qoBitStream stream;
    write(stream);
    if (!stream.Allocate(stream.GetBytesUsed()))
        return {};
    write(stream);
    if (stream.Failed())
        return {};
    return std::string(reinterpret_cast<const char*>(stream.GetData()), stream.GetBytesUsed());
}

void WriteText(qoBitStream& stream, const std::string& text)
{
    if (!text.empty())
        stream.WriteBits(text.data(), static_cast<int>(text.size() * 8));
}

void WriteHead(qoBitStream& stream, const char* magic, char status)
{
    WriteMagic(stream, magic);
    stream.WriteUInt(static_cast<uint8_t>(status), 8);
}

uint32_t Count16(size_t count)
{
    return static_cast<uint32_t>(std::min<size_t>(count, std::numeric_limits<uint16_t>::max()));
}

void WriteEntries(qoBitStream& stream, const std::vector<ServiceScore>& entries)
{
    for (size_t i = 0; i < Count16(entries.size()); ++i)
    {
        const ServiceScore& entry = entries[i];
        const std::string name = entry.userName.substr(0, kScoreNameLimit);
        stream.WriteUInt(entry.scoreId, 32);
        stream.WriteUInt(name.size(), 16);
        WriteText(stream, name);
        stream.WriteUInt(entry.rank, 32);
        stream.WriteUInt(entry.userId, 32);
        stream.WriteUInt(entry.replayId, 32);
        stream.WriteUInt(entry.character, 16);
        stream.WriteUInt(entry.score2, 8);
        stream.WriteUInt(entry.score1, 8);
        stream.WriteUInt(entry.time, 32);
    }
}
} // namespace

std::string WriteScoreListReply(const ServiceScoreLists& lists)
{
    return WriteReply(
        [&](qoBitStream& stream)
        {
            WriteHead(stream, "VX_GSC", '1');
            stream.WriteUInt(kScoreListVersion, 32);
            for (const auto* list : {&lists.ss, &lists.ssUser, &lists.speed, &lists.speedUser})
                stream.WriteUInt(Count16(list->size()), 16);
            stream.WriteUInt(lists.rankSs, 32);
            stream.WriteUInt(lists.rankSpeed, 32);
            stream.WriteUInt(lists.total, 32);
            for (const auto* list : {&lists.ss, &lists.ssUser, &lists.speed, &lists.speedUser})
                WriteEntries(stream, *list);
        });
}

std::string WriteScoreListRefusal()
{
    return WriteReply([](qoBitStream& stream) { WriteHead(stream, "VX_GSC", '0'); });
}
