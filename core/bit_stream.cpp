/*
 * Implements the out-of-line half of qoBitStream: buffer ownership through the memory pool, the
 * careful paths behind the inline ReadUInt and WriteUInt, and the field codecs built on them.
 * Those codecs cover raw bit blocks, 6-bit strings, 16-bit angles and signed fixed point. While
 * measuring, every writer only advances the position, by the same amount a real write would. This
 * lets Allocate(GetBytesUsed()) size the buffer for the second pass. Errors never throw: they set
 * the sticky failure flag, reads yield zeros, and bits beyond the end are dropped.
 */
#include "core/bit_stream.h"

#include "core/memory_pool.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <utility>

namespace
{
uint64_t LowMask(int bits)
{
    // Shifting a 64-bit value by 64 is undefined, hence the guard. A width of 0 gives 0, and 3
    // gives 7.
    return bits >= 64 ? ~uint64_t{0} : (uint64_t{1} << bits) - 1;
}

// The value of one fraction step, 2^-(fractionBits - 1) for fractionBits in 0..63, built from its
// exponent: exact, so multiplying by it gives the same result as dividing by the power of two, without
// a division or a library call on every read.
double FractionStep(int fractionBits)
{
    // For example, 8 fraction bits give exponent 1016, which is 2^-7. Zero fraction bits give 2,
    // multiplied only by a fraction of zero.
    return std::bit_cast<double>(static_cast<uint64_t>(1023 - (fractionBits - 1)) << 52);
}
} // namespace

qoBitStream::qoBitStream() = default;

qoBitStream::qoBitStream(uint32_t size)
{
    Allocate(size);
}

qoBitStream::~qoBitStream()
{
    Release();
}

// Members start at their defaults with no buffer, so the Release inside the assignment frees
// nothing.
qoBitStream::qoBitStream(qoBitStream&& other) noexcept
{
    *this = std::move(other);
}

qoBitStream& qoBitStream::operator=(qoBitStream&& other) noexcept
{
    if (this != &other)
    {
        Release();
        size_ = std::exchange(other.size_, 0);
        position_ = std::exchange(other.position_, 0);
        owns_ = std::exchange(other.owns_, false);
        // The moved-from stream is left like a default-constructed one: no buffer, and measuring.
        measuring_ = std::exchange(other.measuring_, true);
        writable_ = std::exchange(other.writable_, false);
        failed_ = std::exchange(other.failed_, false);
        data_ = std::exchange(other.data_, nullptr);
    }
    return *this;
}

// Releases only the buffer; the position, measuring and failure flags are kept.
void qoBitStream::Release()
{
    if (owns_)
    {
        PoolFree(data_);
    }
    owns_ = false;
    data_ = nullptr;
    size_ = 0;
    writable_ = false;
}

void qoBitStream::Attach(const void* buffer, uint32_t size)
{
    // Reuses the writable overload, then withdraws write access so the const buffer is never
    // written through.
    Attach(const_cast<void*>(buffer), size);
    writable_ = false;
}

void qoBitStream::Attach(void* buffer, uint32_t size)
{
    // An owned buffer is given back unless it is the one being attached, which the stream keeps owning.
    if (owns_ && buffer != data_)
    {
        Release();
    }
    if (owns_)
    {
        // The stream still owns its buffer here only when reattaching to it, so the size is capped
        // to what the pool gave.
        size = std::min<uint32_t>(size, static_cast<uint32_t>(PoolCapacity(data_)));
    }
    data_ = static_cast<uint8_t*>(buffer);
    // A null buffer gives size 0 and no write access.
    size_ = buffer ? std::min(size, kMaxBytes) : 0;
    writable_ = buffer != nullptr;
    measuring_ = false;
    failed_ = false;
    position_ = 0;
}

void qoBitStream::Assign(const void* buffer, uint32_t size)
{
    Attach(buffer, size);
}

void qoBitStream::Assign(void* buffer, uint32_t size)
{
    Attach(buffer, size);
}

void qoBitStream::BeginMeasure()
{
    measuring_ = true;
    position_ = 0;
}

bool qoBitStream::Allocate(uint32_t bytes)
{
    measuring_ = false;
    position_ = 0;
    failed_ = false;
    // An oversized request is flagged and shrunk to zero bytes. The return value is then false,
    // even if the pool succeeds.
    if (bytes > kMaxBytes)
    {
        failed_ = true;
        bytes = 0;
    }
    // An owned buffer is resized in place. A caller's attached buffer is left alone, and a fresh
    // one is taken.
    void* buffer = owns_ ? PoolRealloc(data_, bytes) : PoolAlloc(bytes);
    if (!buffer)
    {
        Release();
        failed_ = true;
        return false;
    }
    data_ = static_cast<uint8_t*>(buffer);
    owns_ = true;
    writable_ = true;
    size_ = bytes;
    // Writes OR bits into bytes, so stale bits would corrupt fields; the buffer must start at
    // zero.
    std::memset(data_, 0, size_);
    return !failed_;
}

void qoBitStream::Free()
{
    Release();
}

void qoBitStream::Clear()
{
    measuring_ = false;
    position_ = 0;
    failed_ = false;
    // A read-only attached buffer keeps its contents.
    if (writable_ && data_)
    {
        std::memset(data_, 0, size_);
    }
}

uint64_t qoBitStream::BitsLeft() const
{
    const uint64_t end = uint64_t{size_} * 8;
    // SetPosition can place the position past the end, which counts as nothing left.
    return position_ < end ? end - position_ : 0;
}

void qoBitStream::Advance(uint64_t n)
{
    const uint64_t next = uint64_t{position_} + n;
    // The position saturates at the 32-bit maximum instead of wrapping, and the flag records it.
    if (next > std::numeric_limits<uint32_t>::max())
    {
        failed_ = true;
        position_ = std::numeric_limits<uint32_t>::max();
        return;
    }
    position_ = static_cast<uint32_t>(next);
}

qoBitStream::SlowRead qoBitStream::ReadSlow(const uint8_t* data, uint32_t size, uint32_t position, int n)
{
    // A negative width fails, and zero succeeds; neither moves the position or reads anything.
    SlowRead read{0, position, n < 0};
    if (n <= 0)
    {
        return read;
    }
    // The same saturating step as Advance.
    const uint64_t next = uint64_t{position} + static_cast<uint64_t>(n);
    if (next > std::numeric_limits<uint32_t>::max())
    {
        read.failed = true;
        read.position = std::numeric_limits<uint32_t>::max();
    }
    else
    {
        read.position = static_cast<uint32_t>(next);
    }
    // A width over 64 still advances, like WriteSlow, and yields 0.
    if (n > 64)
    {
        read.failed = true;
        return read;
    }
    const uint64_t end = uint64_t{size} * 8;
    const uint64_t available = position < end ? end - position : 0;
    // Only the bits inside the buffer are read; missing high bits stay zero.
    const int take = static_cast<int>(std::min<uint64_t>(available, static_cast<uint64_t>(n)));
    if (take < n)
    {
        read.failed = true;
    }
    // Each step takes at most the rest of one byte. For position 13 and n = 10, it takes 3 bits of
    // byte 1, then 7 bits of byte 2.
    for (int got = 0; got < take;)
    {
        const uint64_t bit = uint64_t{position} + static_cast<uint64_t>(got);
        const int shift = static_cast<int>(bit & 7);
        const int bits = std::min(8 - shift, take - got);
        const uint64_t piece = (data[bit >> 3] >> shift) & LowMask(bits);
        read.value |= piece << got;
        got += bits;
    }
    return read;
}

void qoBitStream::WriteSlow(uint64_t value, int n)
{
    if (n <= 0)
    {
        if (n < 0)
        {
            failed_ = true;
        }
        return;
    }
    // Measuring needs no buffer, only the position.
    if (measuring_)
    {
        Advance(static_cast<uint64_t>(n));
        return;
    }
    // A bad width or a read-only buffer still advances by n, keeping later fields where the
    // measure pass put them.
    if (n > 64 || !writable_)
    {
        failed_ = true;
        Advance(static_cast<uint64_t>(n));
        return;
    }
    // Masking stops high bits from being ORed into neighbouring fields.
    value &= LowMask(n);
    const uint64_t available = BitsLeft();
    const int put = static_cast<int>(std::min<uint64_t>(available, static_cast<uint64_t>(n)));
    if (put < n)
    {
        failed_ = true;
    }
    for (int done = 0; done < put;)
    {
        const uint64_t bit = uint64_t{position_} + static_cast<uint64_t>(done);
        const int shift = static_cast<int>(bit & 7);
        const int bits = std::min(8 - shift, put - done);
        const uint64_t piece = (value >> done) & LowMask(bits);
        data_[bit >> 3] |= static_cast<uint8_t>(piece << shift);
        done += bits;
    }
    // The stream advances by n, not by the bits actually put, so a truncated write still ends past
    // the buffer.
    Advance(static_cast<uint64_t>(n));
}

void qoBitStream::ReadBits(void* destination, int n)
{
    if (n < 0)
    {
        failed_ = true;
        return;
    }
    auto* out = static_cast<uint8_t*>(destination);
    // Moves 64-bit chunks. done is a multiple of 64, so done / 8 is an exact byte offset. For n =
    // 70, the first chunk fills bytes 0 to 7 and the second fills byte 8 with 6 bits.
    for (int done = 0; done < n; done += 64)
    {
        const int bits = std::min(64, n - done);
        const uint64_t value = ReadUInt(bits);
        std::memcpy(out + done / 8, &value, static_cast<size_t>((bits + 7) / 8));
    }
}

void qoBitStream::WriteBits(const void* source, int n)
{
    if (n < 0)
    {
        failed_ = true;
        return;
    }
    if (measuring_)
    {
        Advance(static_cast<uint64_t>(n));
        return;
    }
    const auto* in = static_cast<const uint8_t*>(source);
    for (int done = 0; done < n; done += 64)
    {
        const int bits = std::min(64, n - done);
        uint64_t value = 0;
        // Extra bits copied from the last source byte are masked off inside WriteUInt.
        std::memcpy(&value, in + done / 8, static_cast<size_t>((bits + 7) / 8));
        WriteUInt(value, bits);
    }
}

uint8_t qoBitStream::CharTo6BitCode(char character)
{
    // Wrapping byte arithmetic: digits, capitals, "_" and small letters map onto 0..62 and every other
    // byte folds into some code.
    uint8_t t = static_cast<uint8_t>(static_cast<uint8_t>(character) - 48);
    if (t > 9)
    {
        t = static_cast<uint8_t>(t - 7);
    }
    if (t > 35)
    {
        t = static_cast<uint8_t>(t - 4);
    }
    // Traces: '0' gives 0, 'A' 65 - 48 - 7 = 10, 'Z' 35, '_' 95 - 48 - 7 - 4 = 36, 'a' 97 - 48 - 7
    // - 4 - 1 = 37, 'z' 62.
    if (t >= 37)
    {
        t = static_cast<uint8_t>(t - 1);
    }
    return static_cast<uint8_t>(t % 64);
}

char qoBitStream::CharFrom6BitCode(uint8_t code)
{
    // Reverses the steps: code 37 becomes 38, then 42, then 42 + 55 = 97, 'a'. Code 10 gives 65,
    // 'A'.
    int t = (code & 63) + ((code & 63) >= 37 ? 1 : 0);
    if (t > 35)
    {
        t += 4;
    }
    return static_cast<char>(t <= 9 ? t + 48 : t + 55);
}

void qoBitStream::ReadString6(char* destination, int count)
{
    if (count < 0)
    {
        failed_ = true;
        return;
    }
    // Nine characters per read: the same bits in the same order as one read per character, with
    // fewer trips through the position.
    for (int i = 0; i < count;)
    {
        // Nine characters make 54 bits, inside the 56-bit limit of the fast read.
        const int chars = std::min(count - i, 9);
        uint64_t codes = ReadUInt(6 * chars);
        for (int c = 0; c < chars; ++c, ++i)
        {
            destination[i] = CharFrom6BitCode(static_cast<uint8_t>(codes & 63));
            codes >>= 6;
        }
    }
}

std::string qoBitStream::ReadString6(int count)
{
    // A negative count gives an empty string, and the call it makes sets the failure flag.
    std::string text(static_cast<size_t>(std::max(count, 0)), '\0');
    ReadString6(text.data(), count);
    return text;
}

void qoBitStream::WriteString6(const char* text, int count)
{
    if (count < 0)
    {
        failed_ = true;
        return;
    }
    if (measuring_)
    {
        // Measuring advances 6 bits per character without reading the text.
        Advance(uint64_t{6} * static_cast<uint64_t>(count));
        return;
    }
    for (int i = 0; i < count; ++i)
    {
        WriteUInt(CharTo6BitCode(text[i]), 6);
    }
}

void qoBitStream::ReadAngle16(float& degrees)
{
    // The factor is 360 / 65536. A stored 16384 reads back as about 90 degrees.
    degrees = static_cast<float>(ReadUInt(16)) * 0.005493164f;
}

void qoBitStream::WriteAngle16(float degrees)
{
    // Infinities and NaN are written as 0 degrees.
    if (!std::isfinite(degrees))
    {
        degrees = 0.0f;
    }
    // Wraps into [0, 360): -90 gives trunc(-0.25) = 0, so r = -90, then 270. 270 times 182.04445,
    // which is 65536 / 360, is stored as 49152.
    float r = degrees - std::trunc(degrees * (1.0f / 360.0f)) * 360.0f;
    if (r < 0.0f)
    {
        r += 360.0f;
    }
    // r may round up to 360, which wraps to 0 in 16 bits: the same direction.
    const float scaled = std::clamp(std::trunc(r * 182.04445f), 0.0f, 65536.0f);
    WriteUInt(static_cast<uint64_t>(scaled) & 0xFFFF, 16);
}

void qoBitStream::WriteFixed(float value, int integerBits, int fractionBits)
{
    // Widths are checked before measuring, so bad widths fail in both passes.
    if (integerBits < 1 || integerBits > 64 || fractionBits < 0 || fractionBits > 63)
    {
        failed_ = true;
        return;
    }
    if (measuring_)
    {
        Advance(static_cast<uint64_t>(integerBits + fractionBits));
        return;
    }
    if (std::isnan(value))
    {
        value = 0.0f;
    }
    // The integer part is one below trunc for any negative value, so the fraction stays positive.
    // For -1.25 with 8 fraction bits: magnitude 2, negative, and fraction 0.75 * 2^7 = 96. This
    // reads back as -2 + 96 * 2^-7.
    const double largest = static_cast<double>(LowMask(integerBits - 1));
    double whole = std::trunc(static_cast<double>(value));
    if (value < 0.0f)
    {
        whole -= 1.0;
    }
    bool negative = false;
    uint64_t magnitude = 0;
    uint64_t fraction = 0;
    // Values above the field store the top magnitude with a fraction. Values below it store the
    // top magnitude, negative, with fraction 0.
    if (whole > largest)
    {
        // The largest value the field holds below its next whole number.
        magnitude = LowMask(integerBits - 1);
        fraction = fractionBits > 0 ? LowMask(fractionBits - 1) : 0;
    }
    else if (whole < -largest)
    {
        negative = true;
        magnitude = LowMask(integerBits - 1);
    }
    else
    {
        negative = whole < 0.0;
        magnitude = static_cast<uint64_t>(std::fabs(whole));
        const float scale = std::ldexp(1.0f, fractionBits - 1);
        const float part = std::fabs(value - static_cast<float>(whole)) * scale;
        // The cap keeps the fraction within its field width.
        fraction = std::min(static_cast<uint64_t>(std::trunc(part)), LowMask(fractionBits));
    }
    // The order of sign, magnitude, then fraction puts the sign at bit 0 and the fraction from bit
    // integerBits. ReadFixed's single read splits the field on that layout.
    WriteUInt(negative ? 1 : 0, 1);
    WriteUInt(magnitude, integerBits - 1);
    WriteUInt(fraction, fractionBits);
}

void qoBitStream::ReadFixed(float& value, int integerBits, int fractionBits)
{
    if (integerBits < 1 || integerBits > 64 || fractionBits < 0 || fractionBits > 63)
    {
        failed_ = true;
        value = 0.0f;
        return;
    }
    bool negative = false;
    double magnitude = 0.0;
    double fraction = 0.0;
    // 56 is the widest field the inline ReadUInt serves in one load.
    if (integerBits + fractionBits <= 56)
    {
        // The common narrow field as one read, split the way the three separate reads would have.
        const uint64_t bits = ReadUInt(integerBits + fractionBits);
        negative = (bits & 1) != 0;
        magnitude = static_cast<double>((bits >> 1) & LowMask(integerBits - 1));
        fraction = static_cast<double>((bits >> integerBits) & LowMask(fractionBits));
    }
    else
    {
        negative = ReadUInt(1) != 0;
        magnitude = static_cast<double>(ReadUInt(integerBits - 1));
        fraction = static_cast<double>(ReadUInt(fractionBits));
    }
    // Rebuilds the value as the signed integer part plus a fraction that is never negative,
    // mirroring WriteFixed.
    value = static_cast<float>((negative ? -magnitude : magnitude) + fraction * FractionStep(fractionBits));
}
