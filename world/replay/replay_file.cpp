// The replay file: a header, then a zlib body holding the input channels and the entity frame lists.

#include "world/replay/replay.h"

#include "core/bit_stream.h"
#include "core/debug_stream.h"
#include "core/deflate.h"
#include "wire/replay_file_header.h"
#include "wire/replay_reply.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace
{
constexpr uint32_t kEntityBytes = 12;
constexpr uint32_t kFrameBytes = 20;
// The section sizes and the entity count alone; anything shorter was not written by us.
constexpr uint32_t kMinBodyBytes = 4 + Replay::kChannelCount * 4 + 4;
// zlib never packs more than this many bytes into one.
constexpr uint32_t kMaxDeflateRatio = 1032;

using PoolBytes = std::unique_ptr<uint8_t[], PoolDeleter>;

} // namespace

// What a body holds, checked, before any of it replaces the replay's contents.
struct Replay::Body
{
    struct Channel
    {
        const uint8_t* bytes = nullptr;
        uint32_t size = 0;
    };
    struct Entity
    {
        uint32_t uid = 0;
        uint32_t index = 0;
        std::vector<replay_frame> frames;
    };
    std::array<Channel, kChannelCount> channels;
    std::vector<Entity> entities;
};

ReplayFileBuffer Replay::WriteReplay() const
{
    if (truncated_)
    {
        debugStream << "Replay not written: an input channel filled up before the run ended\n";
        return {};
    }
    uint64_t channelBytes = 0;
    for (const ReplayChannel& channel : channels_)
        channelBytes += 4 + channel.BytesUsed();
    uint64_t raw = 4 + channelBytes + 4;
    for (const auto& [uid, index] : uidToList_)
        raw += kEntityBytes + uint64_t{kFrameBytes} * (lists_[index] ? lists_[index]->Frames().size() : 0);
    if (raw > kMaxBodyBytes || uidToList_.size() > kMaxEntities)
    {
        debugStream << "Replay not written: too large\n";
        return {};
    }
    const auto rawSize = static_cast<uint32_t>(raw);

    // The bit stream adds bits into the bytes it writes, so both buffers start cleared.
    PoolBytes body(static_cast<uint8_t*>(PoolAlloc(rawSize)));
    if (!body)
        return {};
    std::memset(body.get(), 0, rawSize);
    qoBitStream stream;
    stream.Attach(body.get(), rawSize);
    stream.WriteUInt(channelBytes, 32);
    for (const ReplayChannel& channel : channels_)
    {
        stream.WriteUInt(channel.BytesUsed(), 32);
        stream.WriteBits(channel.Data(), static_cast<int>(channel.BytesUsed() * 8));
    }
    stream.WriteUInt(uidToList_.size(), 32);
    for (const auto& [uid, index] : uidToList_)
    {
        stream.WriteUInt(uid, 32);
        stream.WriteUInt(index, 32);
        if (!lists_[index])
        {
            stream.WriteUInt(0, 32);
            continue;
        }
        const std::vector<replay_frame>& frames = lists_[index]->Frames();
        stream.WriteUInt(frames.size(), 32);
        for (const replay_frame& frame : frames)
        {
            stream.WriteUInt(frame.frame, 32);
            stream.WriteUInt(static_cast<uint32_t>(frame.x), 32);
            stream.WriteUInt(static_cast<uint32_t>(frame.y), 32);
            stream.WriteUInt(static_cast<uint32_t>(frame.x_speed), 32);
            stream.WriteUInt(static_cast<uint32_t>(frame.y_speed), 32);
        }
    }

    uint32_t packedSize = 0;
    const PoolBytes packed(DeflateToPool(body.get(), rawSize, Z_DEFAULT_COMPRESSION, packedSize));
    if (!packed)
        return {};
    debugStream << "Replay size: " << rawSize << " to " << packedSize << " bytes\n";

    ReplayFileHeader header;
    header.rawSize = rawSize;
    header.frameCount = recordedFrames_;
    header.character = character_;
    header.levelName = levelName_;
    const uint32_t headerBytes = ReplayFileHeaderBytes(header);
    ReplayFileBuffer file;
    file.size = headerBytes + packedSize;
    file.data.reset(static_cast<uint8_t*>(PoolAlloc(file.size)));
    if (!file.data)
        return {};
    std::memset(file.data.get(), 0, file.size);
    qoBitStream writer;
    writer.Attach(file.data.get(), file.size);
    WriteReplayFileHeader(writer, header);
    std::memcpy(file.data.get() + headerBytes, packed.get(), packedSize);
    return file;
}

bool Replay::ReadReplay(const uint8_t* data, uint32_t size)
{
    // Nothing of the replay held before survives a read, so a failed one cannot be played as if loaded.
    ClearFrameLists();
    for (ReplayChannel& channel : channels_)
        channel.Clear();
    truncated_ = false;

    qoBitStream stream;
    stream.Attach(data, std::min(size, qoBitStream::kMaxBytes));
    // The service's reply code was checked with the request; the file's code is not judged here.
    ReplayReplyHeader served;
    if (ReadReplayReplyHeader(stream, served) != ReplyRead::Read)
    {
        debugStream << "Replay data invalid!\n";
        return false;
    }
    userName_ = served.userName;
    ReplayFileHeader header;
    if (!ReadReplayFileHeader(stream, header))
    {
        debugStream << "Replay data invalid!\n";
        return false;
    }
    version_ = header.version;
    recordedFrames_ = header.frameCount;
    character_ = header.character;
    levelName_ = header.levelName;
    const uint32_t rawSize = header.rawSize;

    // The size is checked before anything is allocated for it, and against what zlib gives back after.
    const uint32_t offset = stream.GetPosition() / 8;
    const uint8_t* packed = data + offset;
    const uint32_t packedSize = size - offset;
    PoolBytes body;
    uLongf unpackedSize = rawSize;
    if (rawSize >= kMinBodyBytes && rawSize <= kMaxBodyBytes && rawSize / kMaxDeflateRatio <= packedSize)
        body.reset(static_cast<uint8_t*>(PoolAlloc(rawSize)));
    if (!body || uncompress(body.get(), &unpackedSize, packed, packedSize) != Z_OK || unpackedSize != rawSize)
    {
        debugStream << "Error uncompressing replay data\n";
        return false;
    }

    Body parsed;
    if (!ParseBody(body.get(), rawSize, parsed))
    {
        debugStream << "Replay data invalid!\n";
        return false;
    }
    for (int i = 0; i < kChannelCount; ++i)
        channels_[i].Load(parsed.channels[i].bytes, parsed.channels[i].size);
    uint32_t lastIndex = 0;
    for (const Body::Entity& entity : parsed.entities)
        lastIndex = std::max(lastIndex, entity.index);
    lists_.resize(lastIndex + 1);
    for (Body::Entity& entity : parsed.entities)
    {
        lists_[entity.index] = std::make_unique<ReplayFrameList>(std::move(entity.frames));
        uidToList_.emplace(entity.uid, entity.index);
    }
    entityCount_ = static_cast<uint32_t>(parsed.entities.size());
    debugStream << "Loaded replay successfully\n";
    return true;
}

bool Replay::ParseBody(const uint8_t* data, uint32_t size, Body& body) const
{
    qoBitStream stream;
    stream.Attach(data, size);
    const uint32_t sectionBytes = stream.ReadU32();
    uint64_t channelBytes = 0;
    for (Body::Channel& channel : body.channels)
    {
        debugStream << "..";
        channel.size = stream.ReadU32();
        if (stream.Failed() || channel.size > ReplayChannel::kBufferBytes ||
            uint64_t{channel.size} * 8 > stream.BitsLeft())
            return false;
        channel.bytes = data + stream.GetPosition() / 8;
        stream.SetPosition(stream.GetPosition() + channel.size * 8);
        channelBytes += 4 + channel.size;
    }
    if (channelBytes != sectionBytes)
        return false;

    const uint32_t entityCount = stream.ReadU32();
    if (stream.Failed() || entityCount > kMaxEntities || entityCount > stream.BitsLeft() / (kEntityBytes * 8))
        return false;
    // Lists are numbered from 1 as uids first appear. A list that was never written leaves a gap, so any
    // index up to the cap is sound; one index or uid named twice is not.
    std::vector<uint32_t> indices;
    std::vector<uint32_t> uids;
    body.entities.resize(entityCount);
    for (Body::Entity& entity : body.entities)
    {
        entity.uid = stream.ReadU32();
        entity.index = stream.ReadU32();
        const uint32_t frameCount = stream.ReadU32();
        if (stream.Failed() || entity.index == 0 || entity.index > kMaxEntities ||
            frameCount > ReplayFrameList::kMaxFrames ||
            uint64_t{frameCount} * kFrameBytes * 8 > stream.BitsLeft())
            return false;
        indices.push_back(entity.index);
        uids.push_back(entity.uid);
        entity.frames.resize(frameCount);
        for (replay_frame& frame : entity.frames)
        {
            frame.frame = stream.ReadU32();
            frame.x = stream.ReadS32();
            frame.y = stream.ReadS32();
            frame.x_speed = stream.ReadS32();
            frame.y_speed = stream.ReadS32();
            frame.is_valid = 1;
        }
    }
    const auto unique = [](std::vector<uint32_t>& values)
    {
        std::sort(values.begin(), values.end());
        return std::adjacent_find(values.begin(), values.end()) == values.end();
    };
    return !stream.Failed() && unique(uids) && unique(indices);
}
