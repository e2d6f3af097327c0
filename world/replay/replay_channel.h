#pragma once

#include "core/bit_stream.h"

#include <cstdint>

// One input intent as runs: an 8-bit count of further steps that repeat the previous value, then the new
// value in 2 or 4 bits. The count 255 marks the end.
class ReplayChannel
{
public:
    static constexpr uint32_t kBufferBytes = 16384;
    static constexpr uint8_t kLongestRun = 254;
    static constexpr uint8_t kEndMark = 255;

    // Values are stored as value + offset in `bits` bits.
    ReplayChannel(int bits, int offset);

    // Position 0, every byte cleared, last value and run 0.
    void Clear();
    // Under 8 bytes left after the position: the next step might not fit, so none is taken.
    bool IsFull() const { return buffer_.BitsLeft() < 64; }

    void Record(int32_t value);
    void WriteEndMark();

    // Back to the start for playing, with the first run count read.
    void Rewind();
    // The value for the next step, given the current one.
    int32_t Play(int32_t current);

    // The bytes the channel holds: what was recorded, or what was loaded.
    uint32_t BytesUsed() const { return end_; }
    const uint8_t* Data() const { return buffer_.GetData(); }
    // Replaces the contents; `size` is at most kBufferBytes.
    void Load(const uint8_t* bytes, uint32_t size);

private:
    int32_t Clamp(int32_t value) const;
    bool CanRead(int bits) const;
    uint8_t ReadRun();

    qoBitStream buffer_;
    int bits_;
    int offset_;
    uint32_t end_ = 0;
    int8_t last_ = 0;
    uint8_t run_ = 0;
};
