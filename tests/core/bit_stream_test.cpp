/*
 * Tests qoBitStream, a bit-level reader and writer that packs fields from bit zero of a byte
 * buffer and tracks its position in bits. A stream owns a buffer sized at construction, borrows
 * one through Attach or Assign, or has none and only measures, where writes just advance the
 * position. Allocate turns a measured size into an owned, zero-filled buffer for a second, real
 * pass. Unsigned integers, raw bytes, 6-bit character strings, 16-bit angles and
 * sign-and-magnitude fixed-point numbers are written and read back. Running past the buffer,
 * writing to a const attachment or passing a negative width sets a failure flag that later reads
 * keep until Attach or Clear.
 */
#include "core/bit_stream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace
{
// Only the bytes the position has started are copied, as GetBytesUsed counts them.
std::vector<uint8_t> Bytes(const qoBitStream& stream)
{
    return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetBytesUsed());
}

TEST(BitStream6BitCodes, NamedCharactersMapToTheirCodesAndBack)
{
    const std::string digits = "0123456789";
    const std::string capitals = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    const std::string smalls = "abcdefghijklmnopqrstuvwxyz";
    // Digits take codes 0 to 9, capitals 10 to 35, '_' 36 and small letters 37 to 62; code 63
    // decodes to '{', the character after 'z'.
    for (int i = 0; i < 10; ++i)
    {
        EXPECT_EQ(qoBitStream::CharTo6BitCode(digits[i]), i);
        EXPECT_EQ(qoBitStream::CharFrom6BitCode(static_cast<uint8_t>(i)), digits[i]);
    }
    for (int i = 0; i < 26; ++i)
    {
        EXPECT_EQ(qoBitStream::CharTo6BitCode(capitals[i]), 10 + i);
        EXPECT_EQ(qoBitStream::CharFrom6BitCode(static_cast<uint8_t>(10 + i)), capitals[i]);
        EXPECT_EQ(qoBitStream::CharTo6BitCode(smalls[i]), 37 + i);
        EXPECT_EQ(qoBitStream::CharFrom6BitCode(static_cast<uint8_t>(37 + i)), smalls[i]);
    }
    EXPECT_EQ(qoBitStream::CharTo6BitCode('_'), 36);
    EXPECT_EQ(qoBitStream::CharFrom6BitCode(36), '_');
    EXPECT_EQ(qoBitStream::CharFrom6BitCode(63), '{');
}

TEST(BitStream6BitCodes, EveryOtherByteFoldsIntoSomeCode)
{
    struct Case
    {
        unsigned char byte;
        uint8_t code;
    };
    // Worked by hand from the wrapping byte arithmetic.
    const Case cases[] = {{' ', 36}, {'{', 63}, {'-', 49}, {0x00, 4}, {0xFF, 3}, {'.', 50}, {'/', 51}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(qoBitStream::CharTo6BitCode(static_cast<char>(c.byte)), c.code) << int{c.byte};
    }
    // All 256 byte values must map to a code below 64, and the stream must carry that code intact.
    for (int byte = 0; byte < 256; ++byte)
    {
        const uint8_t code = qoBitStream::CharTo6BitCode(static_cast<char>(byte));
        EXPECT_LT(code, 64) << byte;
        // Written and read through a stream, every byte comes back as the character of its code.
        qoBitStream stream(1);
        const char in = static_cast<char>(byte);
        // A byte outside the named set comes back as the character of its code, not as itself; a
        // space, with code 36, returns as '_'.
        stream.WriteString6(&in, 1);
        stream.SetPosition(0);
        char out = 0;
        stream.ReadString6(&out, 1);
        EXPECT_EQ(out, qoBitStream::CharFrom6BitCode(code)) << byte;
        EXPECT_FALSE(stream.Failed());
    }
}

TEST(BitStream, StringOf6BitCharactersPacksFromBitZero)
{
    qoBitStream stream(3);
    // Four 6-bit codes fill exactly 24 bits, so three bytes hold the string with no spare bits.
    stream.WriteString6("Az_9", 4);
    EXPECT_EQ(Bytes(stream), (std::vector<uint8_t>{0x8A, 0x4F, 0x26}));
    stream.SetPosition(0);
    EXPECT_EQ(stream.ReadString6(4), "Az_9");
    EXPECT_FALSE(stream.Failed());
}

TEST(BitStream, MagicThenVersionAreByteAligned)
{
    qoBitStream stream(8);
    // The six characters of the literal go out as 48 raw bits, byte for byte.
    stream.WriteBits("VX_CAS", 48);
    // Sixteen-bit integers are stored low byte first, so 1 becomes 01 00.
    stream.WriteUInt(1, 16);
    EXPECT_EQ(Bytes(stream), (std::vector<uint8_t>{'V', 'X', '_', 'C', 'A', 'S', 0x01, 0x00}));
    stream.SetPosition(0);
    // The array has seven bytes with the last one zero, so the 48 bits read back form a terminated
    // string.
    char magic[7] = {};
    stream.ReadBits(magic, 48);
    EXPECT_STREQ(magic, "VX_CAS");
    EXPECT_EQ(stream.ReadU16(), 1);
}

TEST(BitStream, AnglesAreSixteenBitFractionsOfATurn)
{
    struct Case
    {
        float degrees;
        uint16_t stored;
        float readBack;
    };
    // A full turn is 65536 steps. 90° stores 16384, −90° wraps to 49152 and reads back as 270°,
    // and 765° is two turns plus 45°, storing 8192. One step is 360/65536 ≈ 0.0055°, which is
    // under the 0.01 tolerance.
    const Case cases[] = {
        {-90.0f, 49152, 270.0f}, {0.0f, 0, 0.0f},       {90.0f, 16384, 90.0f},
        {360.0f, 0, 0.0f},       {765.0f, 8192, 45.0f}, {-360.0f, 0, 0.0f},
        {180.0f, 32768, 180.0f}, {-1e-6f, 0, 0.0f}, // rounds up to a full turn, which is the same direction
                                                    // as 0
    };
    for (const Case& c : cases)
    {
        qoBitStream stream(2);
        stream.WriteAngle16(c.degrees);
        stream.SetPosition(0);
        EXPECT_EQ(stream.ReadU16(), c.stored) << c.degrees;
        stream.SetPosition(0);
        float degrees = -1.0f;
        stream.ReadAngle16(degrees);
        EXPECT_NEAR(degrees, c.readBack, 0.01f) << c.degrees;
        EXPECT_FALSE(stream.Failed());
    }
}

TEST(BitStream, AnglesThatAreNotNumbersAreStoredAsZero)
{
    for (float degrees : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity()})
    {
        qoBitStream stream(2);
        stream.WriteAngle16(degrees);
        stream.SetPosition(0);
        EXPECT_EQ(stream.ReadU16(), 0);
    }
}

TEST(BitStream, FixedPointRoundTrips)
{
    struct Case
    {
        float value;
        int integerBits;
        int fractionBits;
        float expected;
    };
    // The integer width includes the sign bit, so 32 integer bits leave 31 for the magnitude.
    const Case cases[] = {
        {-0.5f, 32, 8, -0.5f},
        {-2.0f, 32, 8, -2.0f},
        {3.75f, 32, 8, 3.75f},
        {0.0f, 32, 8, 0.0f},
        {-1.25f, 32, 8, -1.25f},
        {1234.5f, 32, 8, 1234.5f},
        {-98765.25f, 32, 32, -98765.25f},
        {2.5f, 32, 32, 2.5f},
        {0.1f, 32, 32, 0.1f},
        {-0.0f, 32, 8, 0.0f},
        // Only whole 1/2^(F-1) steps survive: 0.3 with 8 fraction bits keeps 38/128.
        {0.3f, 32, 8, 38.0f / 128.0f},
    };
    for (const Case& c : cases)
    {
        qoBitStream stream(16);
        stream.WriteFixed(c.value, c.integerBits, c.fractionBits);
        // The position moves by exactly the integer plus fraction widths, for example 40 bits for
        // 32 and 8.
        EXPECT_EQ(stream.GetPosition(), static_cast<uint32_t>(c.integerBits + c.fractionBits));
        stream.SetPosition(0);
        EXPECT_FLOAT_EQ(stream.ReadFixed(c.integerBits, c.fractionBits), c.expected) << c.value;
        EXPECT_FALSE(stream.Failed());
    }
}

TEST(BitStream, NegativeFixedPointHasANegativeWholePartBelowTheValue)
{
    // -1.25 is stored as -2 plus 0.75: sign 1, magnitude 2, fraction 0.75 x 128.
    qoBitStream stream(5);
    stream.WriteFixed(-1.25f, 32, 8);
    stream.SetPosition(0);
    // The sign bit is read first, then the 31-bit magnitude, then the 8-bit fraction, 1 + 31 + 8 =
    // 40 bits in all.
    EXPECT_EQ(stream.ReadUInt(1), 1u);
    EXPECT_EQ(stream.ReadUInt(31), 2u);
    EXPECT_EQ(stream.ReadUInt(8), 96u);
}

TEST(BitStream, FixedPointValuesBeyondTheFieldAreClamped)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        float value;
        int integerBits;
        int fractionBits;
        float low;
        float high;
    };
    // With 8 integer bits the magnitude has 7, so the largest whole part is 127. A positive value
    // may keep a fraction above that, hence a high bound of 128, while negatives clamp to −127. At
    // 32 bits the bounds bracket 2^31 because a float cannot hold 2147483647 exactly.
    const Case cases[] = {
        {nan, 32, 8, 0.0f, 0.0f},
        {inf, 8, 4, 127.0f, 128.0f},
        {-inf, 8, 4, -127.0f, -127.0f},
        {1000.0f, 8, 4, 127.0f, 128.0f},
        {-1000.0f, 8, 4, -127.0f, -127.0f},
        {3e9f, 32, 8, 2147483647.0f, 2147483648.0f},
        {-3e9f, 32, 8, -2147483648.0f, -2147483647.0f},
        {-127.0f, 8, 4, -127.0f, -127.0f},
    };
    for (const Case& c : cases)
    {
        qoBitStream stream(16);
        stream.WriteFixed(c.value, c.integerBits, c.fractionBits);
        stream.SetPosition(0);
        const float back = stream.ReadFixed(c.integerBits, c.fractionBits);
        EXPECT_GE(back, c.low) << c.value;
        EXPECT_LE(back, c.high) << c.value;
        EXPECT_FALSE(stream.Failed());
    }
}

TEST(BitStream, EveryOffsetAndWidthRoundTripsWithoutTouchingItsNeighbours)
{
    // The seed is fixed, so every run tests the same values.
    std::mt19937_64 random(7);
    for (int offset = 0; offset < 8; ++offset)
    {
        for (int width = 1; width <= 64; ++width)
        {
            // Shifting a 64-bit one by 64 is undefined behaviour, so the full-width mask is built
            // as all ones instead.
            const uint64_t mask = width == 64 ? ~uint64_t{0} : (uint64_t{1} << width) - 1;
            const uint64_t value = random() & mask;
            // All-ones neighbours on both sides show any stray bit that the field's write would clear or
            // any bit that leaks into the field.
            const int after = 11;
            // 24 bytes are 192 bits. The widest layout, 7 + 64 + 11 = 82 bits, plus the 64-bit
            // read after it reaches 146 bits, still inside the buffer, so no read fails.
            qoBitStream stream(24);
            // At offset 0 this writes, and later reads, a zero-width field of value 0.
            stream.WriteUInt((uint64_t{1} << offset) - 1, offset);
            stream.WriteUInt(value, width);
            stream.WriteUInt((uint64_t{1} << after) - 1, after);
            // Bits above the field's width in the source must be dropped.
            const uint32_t end = stream.GetPosition();
            EXPECT_EQ(end, static_cast<uint32_t>(offset + width + after));

            stream.SetPosition(0);
            EXPECT_EQ(stream.ReadUInt(offset), (uint64_t{1} << offset) - 1);
            EXPECT_EQ(stream.ReadUInt(width), value) << offset << " " << width;
            EXPECT_EQ(stream.ReadUInt(after), (uint64_t{1} << after) - 1);
            // Nothing was written beyond the last field.
            EXPECT_EQ(stream.ReadUInt(64), 0u);
            EXPECT_FALSE(stream.Failed());

            // The byte-array form agrees with the integer form.
            qoBitStream bytes(16);
            bytes.WriteUInt(0, offset);
            // WriteBits takes the value's bytes from memory, and reading them back into a zeroed
            // uint64 must give the same number; 16 bytes hold at most 7 + 64 bits.
            bytes.WriteBits(&value, width);
            bytes.SetPosition(static_cast<uint32_t>(offset));
            uint64_t read = 0;
            bytes.ReadBits(&read, width);
            EXPECT_EQ(read, value);
        }
    }
}

TEST(BitStream, HighSourceBitsBeyondTheWidthAreDropped)
{
    qoBitStream stream(4);
    // Only the low 4 bits of 0xFFFF are written here and only 12 bits in the next call, 16 bits in
    // all.
    stream.WriteUInt(0xFFFF, 4);
    const uint16_t wide = 0xFFFF;
    stream.WriteBits(&wide, 12);
    EXPECT_EQ(stream.GetBytesUsed(), 2u);
    EXPECT_EQ(Bytes(stream), (std::vector<uint8_t>{0xFF, 0xFF}));
    // The third byte stays zero, so no source bit beyond the 12 spilled into it.
    EXPECT_EQ(stream.GetData()[2], 0);
}

TEST(BitStream, ReadingLeavesDestinationBytesBeyondTheFieldAlone)
{
    qoBitStream stream(4);
    stream.WriteUInt(0x3FF, 10);
    stream.SetPosition(0);
    uint8_t destination[4] = {0xAA, 0xAA, 0xAA, 0xAA};
    stream.ReadBits(destination, 10);
    EXPECT_EQ(destination[0], 0xFF);
    // The partly filled second byte is written whole: its two field bits are set and its other six
    // are cleared, while the bytes after it keep 0xAA.
    EXPECT_EQ(destination[1], 0x03);
    EXPECT_EQ(destination[2], 0xAA);
    EXPECT_EQ(destination[3], 0xAA);
}

TEST(BitStream, LongFieldsCrossSixtyFourBitSteps)
{
    const std::string text = "a byte string longer than sixty-four bits";
    qoBitStream stream(64);
    // A 3-bit lead puts every following byte across a byte boundary.
    stream.WriteUInt(1, 3);
    // The 41 characters are 328 bits; with the 3-bit lead they end at bit 331, spanning six 64-bit
    // words.
    stream.WriteBits(text.data(), static_cast<int>(text.size() * 8));
    stream.SetPosition(3);
    std::string back(text.size(), '\0');
    stream.ReadBits(back.data(), static_cast<int>(text.size() * 8));
    EXPECT_EQ(back, text);
}

TEST(BitStream, BytesUsedCountsAStartedLastByte)
{
    struct Case
    {
        uint32_t position;
        uint32_t bytes;
    };
    // Bytes used is the position divided by 8, rounded up: 100 bits are 12.5 bytes, so 13, and 105
    // bits give 14.
    const Case cases[] = {{0, 0}, {1, 1}, {7, 1}, {8, 1}, {9, 2}, {100, 13}, {104, 13}, {105, 14}};
    for (const Case& c : cases)
    {
        // A default stream has no buffer, and SetPosition alone moves its count.
        qoBitStream stream;
        stream.SetPosition(c.position);
        EXPECT_EQ(stream.GetBytesUsed(), c.bytes) << c.position;
    }
}

TEST(BitStream, PartialLastByteReadsOnlyItsRemainingBits)
{
    const uint8_t data[2] = {0x00, 0xF5};
    qoBitStream stream;
    stream.Attach(data, sizeof data);
    // Two bytes hold 16 bits, so after position 12 only 4 remain and the 16-bit read falls 12 bits
    // short.
    stream.SetPosition(12);
    uint32_t value = 0;
    stream.ReadBits(&value, 16);
    EXPECT_EQ(value, 0x0Fu); // the high nibble of the last byte; bits past the end read as zero
    EXPECT_TRUE(stream.Failed());
}

TEST(BitStream, ReadingPastTheEndGivesZerosAndAStickyFailure)
{
    const uint8_t data[3] = {0xFF, 0xFF, 0xFF};
    qoBitStream stream;
    stream.Attach(data, sizeof data);
    EXPECT_EQ(stream.ReadUInt(24), 0xFFFFFFu);
    EXPECT_FALSE(stream.Failed());
    // No bits remain at position 24, so this read gives zero and fails.
    EXPECT_EQ(stream.ReadUInt(32), 0u);
    EXPECT_TRUE(stream.Failed());
    // Later reads, even ones that would fit after a rewind, keep the flag set.
    stream.SetPosition(0);
    EXPECT_EQ(stream.ReadUInt(8), 0xFFu);
    EXPECT_TRUE(stream.Failed());
    // Attaching again is what clears the flag.
    stream.Attach(data, sizeof data);
    EXPECT_FALSE(stream.Failed());

    // Far past the end, and with a position near the top of the 32-bit range.
    stream.SetPosition(0xFFFFFFF0u);
    EXPECT_EQ(stream.ReadUInt(64), 0u);
    // Each zero code decodes to '0', so four of them read back as "0000".
    EXPECT_EQ(stream.ReadString6(4), "0000");
    float angle = -1.0f;
    stream.ReadAngle16(angle);
    EXPECT_EQ(angle, 0.0f);
    EXPECT_TRUE(stream.Failed());
}

TEST(BitStream, NoBufferReadsZerosAndFails)
{
    qoBitStream stream;
    EXPECT_EQ(stream.ReadUInt(8), 0u);
    EXPECT_TRUE(stream.Failed());
}

TEST(BitStream, WritingPastTheEndIsDroppedAndFails)
{
    std::vector<uint8_t> guard(8, 0);
    qoBitStream stream;
    // Only 2 of the 8 guard bytes are attached, 16 bits in all; the other six show whether any
    // write goes past the end.
    stream.Attach(guard.data(), 2);
    stream.WriteUInt(0xFFF, 12);
    EXPECT_FALSE(stream.Failed());
    // The write starts at bit 12, where only 4 bits remain. Those are written, the other 28 are
    // dropped and the flag is set.
    stream.WriteUInt(0xFFFFFFFF, 32);
    EXPECT_TRUE(stream.Failed());
    EXPECT_EQ(guard[0], 0xFF);
    EXPECT_EQ(guard[1], 0xFF); // the four bits that still fit
    for (size_t i = 2; i < guard.size(); ++i)
    {
        EXPECT_EQ(guard[i], 0) << i;
    }
}

TEST(BitStream, ReadOnlyAttachmentRefusesWrites)
{
    const uint8_t data[2] = {0, 0};
    qoBitStream stream;
    // The buffer is const here, while the same Attach call with the non-const buffer in the test
    // above accepts writes.
    stream.Attach(data, sizeof data);
    stream.WriteUInt(3, 2);
    EXPECT_TRUE(stream.Failed());
    EXPECT_EQ(data[0], 0);
}

TEST(BitStream, NegativeWidthsFailWithoutMoving)
{
    qoBitStream stream(4);
    stream.SetPosition(8);
    uint32_t value = 0;
    stream.ReadBits(&value, -3);
    stream.WriteBits(&value, -3);
    EXPECT_EQ(stream.GetPosition(), 8u);
    EXPECT_TRUE(stream.Failed());
}

// A record mix as a file writer would write it: header, a count patched afterwards, records.
void WriteRecords(qoBitStream& stream, int count, uint32_t countPosition[1])
{
    stream.WriteBits("VX_TST", 48);
    stream.WriteUInt(1, 16);
    // countPosition[0] receives the bit position of the placeholder count, so the caller can come
    // back and patch it.
    countPosition[0] = stream.GetPosition();
    stream.WriteUInt(0, 16);
    for (int i = 0; i < count; ++i)
    {
        // Each record takes 7 + 10 × 6 + 40 + 16 + 1 = 124 bits; i × 3 stays at most 12, within 7
        // bits.
        stream.WriteUInt(static_cast<uint64_t>(i) * 3, 7);
        stream.WriteString6("enemy_bear", 10);
        stream.WriteFixed(-10.5f * static_cast<float>(i), 32, 8);
        stream.WriteAngle16(45.0f * static_cast<float>(i));
        stream.WriteUInt(i & 1, 1);
    }
}

TEST(BitStream, MeasurePassAndWritePassEndAtTheSamePosition)
{
    // A default stream measures, so writes only advance the position.
    qoBitStream stream;
    EXPECT_TRUE(stream.IsMeasuring());
    uint32_t countPosition = 0;
    WriteRecords(stream, 5, &countPosition);
    const uint32_t measured = stream.GetPosition();
    const uint32_t bytes = stream.GetBytesUsed();
    // The header takes 48 + 16 + 16 bits and the five records 5 × 124, 700 bits in all, which
    // GetBytesUsed rounds up to 88 bytes.
    EXPECT_EQ(measured, 48u + 16 + 16 + 5 * (7 + 60 + 40 + 16 + 1));
    EXPECT_FALSE(stream.Failed());

    // Allocate gives the stream an owned, zero-filled buffer of the measured size and leaves
    // measuring mode, so the same WriteRecords call now writes for real.
    ASSERT_TRUE(stream.Allocate(bytes));
    EXPECT_FALSE(stream.IsMeasuring());
    EXPECT_EQ(stream.GetSize(), bytes);
    WriteRecords(stream, 5, &countPosition);
    EXPECT_EQ(stream.GetPosition(), measured);
    EXPECT_FALSE(stream.Failed());

    // The count was written as zero, so patching it ORs in the real value.
    const uint32_t end = stream.GetPosition();
    stream.SetPosition(countPosition);
    stream.WriteUInt(5, 16);
    stream.SetPosition(end);

    qoBitStream reader;
    // A separate stream attached to the written bytes reads them back, as a loader would.
    reader.Attach(stream.GetData(), stream.GetSize());
    char magic[6];
    reader.ReadBits(magic, 48);
    EXPECT_EQ(std::string(magic, 6), "VX_TST");
    EXPECT_EQ(reader.ReadU16(), 1);
    const int count = reader.ReadU16();
    ASSERT_EQ(count, 5);
    for (int i = 0; i < count; ++i)
    {
        EXPECT_EQ(reader.ReadUInt(7), static_cast<uint64_t>(i) * 3);
        EXPECT_EQ(reader.ReadString6(10), "enemy_bear");
        EXPECT_FLOAT_EQ(reader.ReadFixed(32, 8), -10.5f * static_cast<float>(i));
        float angle = 0;
        reader.ReadAngle16(angle);
        EXPECT_NEAR(angle, 45.0f * static_cast<float>(i), 0.01f);
        EXPECT_EQ(reader.ReadUInt(1), static_cast<uint64_t>(i & 1));
    }
    EXPECT_FALSE(reader.Failed());
}

TEST(BitStream, AllocateZeroFillsAndReusesAnOwnedBuffer)
{
    qoBitStream stream(64);
    // Only the first 8 of the 64 bytes are set, yet Allocate must zero the whole block it keeps.
    stream.WriteUInt(~uint64_t{0}, 64);
    const uint8_t* first = stream.GetData();
    ASSERT_TRUE(stream.Allocate(32));
    EXPECT_EQ(stream.GetData(), first); // a smaller size fits the same block
    EXPECT_EQ(stream.GetPosition(), 0u);
    for (uint32_t i = 0; i < stream.GetSize(); ++i)
    {
        EXPECT_EQ(stream.GetData()[i], 0) << i;
    }
    // Growing to 5000 bytes must also give a zero-filled buffer, right up to the last byte.
    ASSERT_TRUE(stream.Allocate(5000));
    EXPECT_EQ(stream.GetSize(), 5000u);
    EXPECT_EQ(stream.GetData()[4999], 0);
}

TEST(BitStream, ClearRewindsAndZeroFills)
{
    qoBitStream stream(4);
    stream.WriteUInt(0xFFFFFFFF, 32);
    stream.WriteUInt(1, 1); // past the end
    ASSERT_TRUE(stream.Failed());
    // Clear resets the position and the failure flag and zeros the 4 bytes, so the 32 bits read
    // back as 0.
    stream.Clear();
    EXPECT_FALSE(stream.Failed());
    EXPECT_EQ(stream.GetPosition(), 0u);
    EXPECT_EQ(stream.ReadU32(), 0u);
}

TEST(BitStream, AssignGivesBackTheOwnedBufferAndReadsTheNewOne)
{
    const uint8_t data[1] = {0x5A};
    qoBitStream stream(128);
    // Assign gives up the owned 128-byte buffer and reads the caller's single byte instead.
    stream.Assign(data, 1);
    EXPECT_FALSE(stream.OwnsBuffer());
    EXPECT_EQ(stream.GetSize(), 1u);
    EXPECT_EQ(stream.ReadU8(), 0x5A);
    // Freeing an attached stream leaves the caller's buffer alone.
    stream.Free();
    EXPECT_EQ(data[0], 0x5A);
}

TEST(BitStream, MovedStreamTakesItsBuffer)
{
    qoBitStream a(8);
    a.WriteUInt(0xAB, 8);
    qoBitStream b(std::move(a));
    EXPECT_EQ(b.GetData()[0], 0xAB);
    EXPECT_TRUE(b.OwnsBuffer());
    // After the move only b owns the buffer, so it is not left with two owners.
    EXPECT_FALSE(a.OwnsBuffer());
}
} // namespace
