#include "world/replay/replay_channel.h"

#include <algorithm>
#include <cstring>

ReplayChannel::ReplayChannel(int bits, int offset) : buffer_(kBufferBytes), bits_(bits), offset_(offset) {}

void ReplayChannel::Clear()
{
    buffer_.Clear();
    end_ = 0;
    last_ = 0;
    run_ = 0;
}

// A value beyond the field would come back as a different one; the nearest storable value is kept.
int32_t ReplayChannel::Clamp(int32_t value) const
{
    return std::clamp(value, -offset_, (1 << bits_) - 1 - offset_);
}

void ReplayChannel::Record(int32_t value)
{
    value = Clamp(value);
    if (value == last_ && run_ < kLongestRun)
    {
        ++run_;
        return;
    }
    buffer_.WriteUInt(run_, 8);
    buffer_.WriteUInt(static_cast<uint32_t>(value + offset_), bits_);
    last_ = static_cast<int8_t>(value);
    run_ = 0;
    end_ = std::max(end_, buffer_.GetBytesUsed());
}

void ReplayChannel::WriteEndMark()
{
    // A step leaves room for one mark; more marks on a full channel would only run past its end.
    if (buffer_.BitsLeft() < 8)
        return;
    buffer_.WriteUInt(kEndMark, 8);
    end_ = std::max(end_, buffer_.GetBytesUsed());
}

// Past what was recorded or loaded a channel reads as ended: cleared bytes would decode as intents (a
// stored 0 is an x intent of -1).
bool ReplayChannel::CanRead(int bits) const
{
    return uint64_t{buffer_.GetPosition()} + static_cast<uint64_t>(bits) <= uint64_t{end_} * 8;
}

uint8_t ReplayChannel::ReadRun()
{
    return CanRead(8) ? buffer_.ReadU8() : kEndMark;
}

void ReplayChannel::Rewind()
{
    buffer_.SetPosition(0);
    last_ = 0;
    run_ = ReadRun();
}

int32_t ReplayChannel::Play(int32_t current)
{
    if (run_ == 0)
    {
        if (!CanRead(bits_))
        {
            run_ = kEndMark;
            return 0;
        }
        const int32_t value = static_cast<int8_t>(buffer_.ReadUInt(bits_) - offset_);
        run_ = ReadRun();
        return value;
    }
    if (run_ == kEndMark)
        return 0;
    --run_;
    return current;
}

void ReplayChannel::Load(const uint8_t* bytes, uint32_t size)
{
    Clear();
    size = std::min(size, kBufferBytes);
    std::memcpy(buffer_.GetData(), bytes, size);
    end_ = size;
}
