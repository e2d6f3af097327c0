#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

static_assert(std::endian::native == std::endian::little, "fields are passed as little-endian byte arrays");

// Reader and writer of every engine file: a byte buffer addressed by bit position, fields least
// significant bit first.
//
// Reading is checked: bits past the end of the buffer read as zero and set a sticky failure flag, which
// every file reader tests once it has read what it needs. Writing past the end is dropped and sets the
// same flag. The flag stays set until Clear, Allocate, Attach or Assign.
//
// Writers run twice: BeginMeasure (or a default-constructed stream), write everything (only the
// position moves), Allocate(GetBytesUsed()), then write again for real.
class qoBitStream
{
public:
    // Buffers are addressed up to this size, so every bit position fits the 32-bit position.
    static constexpr uint32_t kMaxBytes = 0x1FFFFFFF;

    // No buffer, measuring.
    qoBitStream();
    // A zeroed pooled buffer of `size` bytes, owned; not measuring.
    explicit qoBitStream(uint32_t size);
    ~qoBitStream();
    qoBitStream(const qoBitStream&) = delete;
    qoBitStream& operator=(const qoBitStream&) = delete;
    qoBitStream(qoBitStream&& other) noexcept;
    qoBitStream& operator=(qoBitStream&& other) noexcept;

    // A caller's buffer, for reading; not owned. Position 0, not measuring. A buffer the stream owned
    // is given back first (attaching the stream to its own buffer keeps it).
    void Attach(const void* buffer, uint32_t size);
    // A caller's buffer that may also be written.
    void Attach(void* buffer, uint32_t size);
    // The same as Attach.
    void Assign(const void* buffer, uint32_t size);
    void Assign(void* buffer, uint32_t size);
    void BeginMeasure();
    // After measuring: an owned, zeroed buffer of `bytes`, reusing an owned buffer where it is big
    // enough; position 0, not measuring. False (and the failure flag) when the pool cannot supply it.
    bool Allocate(uint32_t bytes);
    void Free();
    // Position 0, not measuring, buffer zeroed, failure flag cleared.
    void Clear();

    uint32_t GetPosition() const { return position_; }
    void SetPosition(uint32_t bits) { position_ = bits; }
    uint32_t GetSize() const { return size_; }
    // Writing through it is for buffers the stream owns or was given writable.
    uint8_t* GetData() { return data_; }
    const uint8_t* GetData() const { return data_; }
    // The bytes that the bits up to the position need.
    uint32_t GetBytesUsed() const { return position_ == 0 ? 0 : (position_ - 1) / 8 + 1; }
    bool IsMeasuring() const { return measuring_; }
    bool OwnsBuffer() const { return owns_; }
    // Bits left between the position and the end of the buffer.
    uint64_t BitsLeft() const;

    // Sticky: set by any read or write beyond the buffer (or a bad width), cleared by Clear and friends.
    bool Failed() const { return failed_; }
    void SetFailed() { failed_ = true; }

    // `n` bits from / into the first ceil(n / 8) bytes of `source` / `destination`; destination bytes
    // beyond those are left untouched.
    void ReadBits(void* destination, int n);
    void WriteBits(const void* source, int n);

    // Fields of up to 64 bits as integers.
    uint64_t ReadUInt(int n);
    void WriteUInt(uint64_t value, int n);
    uint8_t ReadU8(int n = 8) { return static_cast<uint8_t>(ReadUInt(n)); }
    uint16_t ReadU16(int n = 16) { return static_cast<uint16_t>(ReadUInt(n)); }
    uint32_t ReadU32(int n = 32) { return static_cast<uint32_t>(ReadUInt(n)); }
    int32_t ReadS32() { return static_cast<int32_t>(ReadUInt(32)); }
    bool ReadBool() { return ReadUInt(1) != 0; }

    // `count` characters of 6 bits; the length is each format's own field.
    void ReadString6(char* destination, int count);
    void WriteString6(const char* text, int count);
    std::string ReadString6(int count);
    void WriteString6(const std::string& text) { WriteString6(text.data(), static_cast<int>(text.size())); }

    // Degrees as a 16-bit fraction of a full turn; reads back in [0, 360).
    void ReadAngle16(float& degrees);
    void WriteAngle16(float degrees);

    // Signed fixed point: a sign bit, the magnitude of the integer part in integerBits - 1 bits, then
    // fractionBits of fraction. Values beyond the field are clamped to its ends; NaN is written as 0.
    void ReadFixed(float& value, int integerBits, int fractionBits);
    void WriteFixed(float value, int integerBits, int fractionBits);
    float ReadFixed(int integerBits, int fractionBits)
    {
        float value = 0.0f;
        ReadFixed(value, integerBits, fractionBits);
        return value;
    }

    static uint8_t CharTo6BitCode(char character);
    static char CharFrom6BitCode(uint8_t code);

private:
    struct SlowRead
    {
        uint64_t value;
        uint32_t position;
        bool failed;
    };
    // Everything the fast read does not cover. It takes the state by value and writes no memory, so a
    // caller's loop of reads can keep the stream's position, size and data in registers across it.
    [[gnu::pure]] static SlowRead ReadSlow(const uint8_t* data, uint32_t size, uint32_t position, int n);
    void WriteSlow(uint64_t value, int n);
    void Advance(uint64_t n);
    void Release();

    uint32_t size_ = 0;
    uint32_t position_ = 0;
    bool owns_ = false;
    bool measuring_ = true;
    bool writable_ = false;
    bool failed_ = false;
    uint8_t* data_ = nullptr;
};

// The common case (a field that lies wholly inside the buffer with 8 bytes to spare) is one load and
// a shift; everything else goes the careful way.
inline uint64_t qoBitStream::ReadUInt(int n)
{
    const uint32_t position = position_;
    // The bound in bits (which fit 32 bits, see kMaxBytes): one value that a loop of reads computes
    // once, then one comparison per read.
    const uint32_t fastEnd = size_ >= 8 ? size_ * 8 - 63 : 0;
    if (n > 0 && n <= 56 && position < fastEnd) [[likely]]
    {
        uint64_t word;
        std::memcpy(&word, data_ + (position >> 3), 8);
        position_ = position + static_cast<uint32_t>(n);
        return (word >> (position & 7)) & ((uint64_t{1} << n) - 1);
    }
    const SlowRead slow = ReadSlow(data_, size_, position, n);
    position_ = slow.position;
    if (slow.failed)
    {
        failed_ = true;
    }
    return slow.value;
}

inline void qoBitStream::WriteUInt(uint64_t value, int n)
{
    const uint32_t byte = position_ >> 3;
    const uint32_t shift = position_ & 7;
    if (n > 0 && n <= 56 && writable_ && !measuring_ && uint64_t{byte} + 8 <= size_)
    {
        uint64_t word;
        std::memcpy(&word, data_ + byte, 8);
        word |= (value & ((uint64_t{1} << n) - 1)) << shift;
        std::memcpy(data_ + byte, &word, 8);
        position_ += static_cast<uint32_t>(n);
        return;
    }
    WriteSlow(value, n);
}
