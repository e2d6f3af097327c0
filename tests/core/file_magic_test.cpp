/*
 * Checks the file header writer and the magic reader over qoBitStream, covering the header layout
 * byte by byte and which byte strings ReadMagic accepts.
 */
#include "core/file_magic.h"

#include "core/bit_stream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
TEST(FileMagic, HeaderIsMagicVersionAndSizeInByteOrder)
{
    qoBitStream stream;
    // The first write goes to a stream with nothing allocated and serves to measure the header
    // size; the second write, after Allocate, fills the buffer with version and size least
    // significant byte first.
    WriteFileHeader(stream, "VX_TST", 0x0102, 0x03040506);
    ASSERT_EQ(stream.GetBytesUsed(), kFileHeaderBytes);
    ASSERT_TRUE(stream.Allocate(kFileHeaderBytes));
    WriteFileHeader(stream, "VX_TST", 0x0102, 0x03040506);
    const std::vector<uint8_t> bytes(stream.GetData(), stream.GetData() + stream.GetBytesUsed());
    EXPECT_EQ(bytes,
              (std::vector<uint8_t>{'V', 'X', '_', 'T', 'S', 'T', 0x02, 0x01, 0x06, 0x05, 0x04, 0x03}));
}

TEST(FileMagic, ReadMatchesOnlyAllSixCharacters)
{
    const struct
    {
        std::string bytes;
        bool matches;
    } cases[] = {
        {"VX_TST", true},  {"VX_TSTmore", true},
        {"VX_TSU", false}, {"vx_tst", false},
        {"VX_TS", false}, // the stream ends inside the magic
        {"", false},       {std::string("\0\0\0\0\0\0", 6), false},
    };
    for (const auto& c : cases)
    {
        qoBitStream stream;
        // Each case reads from the start of its own bytes, so the trailing "more" in one row shows
        // that only the first six characters are compared.
        stream.Attach(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()));
        EXPECT_EQ(ReadMagic(stream, "VX_TST"), c.matches) << c.bytes;
    }
}
} // namespace
