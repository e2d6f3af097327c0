/*
 * Round-trips the replay file header through a qoBitStream and checks which files the service will
 * take a level name from. It also round-trips the replay reply, which puts the owner's name before
 * the file bytes. FileHeader sizes its buffer with ReplayFileHeaderBytes, writes into it, and
 * expects the writer to fill it exactly without failing, so the size function and the writer must
 * agree. In both formats an over-long name is cut to 255 bytes.
 */
#include "wire/replay_file_header.h"
#include "wire/replay_reply.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
std::string FileHeader(const ReplayFileHeader& header)
{
    // The stream writes into this attached buffer, so its size must be worked out before the
    // write.
    std::string bytes(ReplayFileHeaderBytes(header), '\0');
    qoBitStream writer;
    writer.Attach(bytes.data(), static_cast<uint32_t>(bytes.size()));
    WriteReplayFileHeader(writer, header);
    EXPECT_FALSE(writer.Failed());
    EXPECT_EQ(writer.GetBytesUsed(), bytes.size());
    return bytes;
}

TEST(ReplayFileHeader, ReadsBackWhatWasWritten)
{
    ReplayFileHeader written;
    written.rawSize = 123456;
    written.frameCount = 789;
    written.character = 3;
    written.levelName = "downhill";
    const std::string bytes = FileHeader(written);
    EXPECT_EQ(bytes.substr(0, 9), std::string("VX_RPL1\x01\x00", 9));
    // There are 19 bytes besides the name itself, plus one byte per name character, here the 8 of
    // "downhill".
    EXPECT_EQ(bytes.size(), 19u + 8u);

    qoBitStream reader;
    reader.Attach(bytes.data(), static_cast<uint32_t>(bytes.size()));
    ReplayFileHeader read;
    ASSERT_TRUE(ReadReplayFileHeader(reader, read));
    EXPECT_EQ(read.code, kReplayFileCode);
    EXPECT_EQ(read.version, kReplayFileVersion);
    EXPECT_EQ(read.rawSize, 123456u);
    EXPECT_EQ(read.frameCount, 789u);
    EXPECT_EQ(read.character, 3);
    EXPECT_EQ(read.levelName, "downhill");

    // A name longer than its 8-bit length can count is cut, never written with a wrong length.
    written.levelName = std::string(300, 'n');
    const std::string cut = FileHeader(written);
    // The same reader and the same read struct are reused, so the read must overwrite levelName
    // and not append to it.
    reader.Attach(cut.data(), static_cast<uint32_t>(cut.size()));
    ASSERT_TRUE(ReadReplayFileHeader(reader, read));
    EXPECT_EQ(read.levelName, std::string(255, 'n'));
}

TEST(ReplayFileHeader, TheServiceTakesTheLevelNameOnlyFromAReplayItCanPlay)
{
    ReplayFileHeader header;
    header.levelName = "meadow";
    // Only a whole header followed by at least one body byte is accepted. value_or shows a
    // rejected file yields no name at all, and an accepted one yields exactly "meadow".
    const std::string good = FileHeader(header) + "body";
    ReplayFileHeader wrongCode = header;
    wrongCode.code = '2';
    ReplayFileHeader wrongVersion = header;
    wrongVersion.version = 2;
    struct Case
    {
        const char* what;
        std::string file;
        bool accepted;
    } cases[] = {
        {"a header and a body", good, true},
        {"no body behind the header", FileHeader(header), false},
        {"cut inside the name", good.substr(0, 22), false},
        {"another code", FileHeader(wrongCode) + "body", false},
        {"another version", FileHeader(wrongVersion) + "body", false},
        {"another magic", "VX_LVL" + good.substr(6), false},
        {"empty", "", false},
    };
    // "meadow" ends the header at byte 25, so the cut at 22 falls inside the name. Replacing the
    // first six bytes with "VX_LVL" changes only the magic.
    for (const Case& c : cases)
    {
        const auto name = ReplayFileLevelName(c.file);
        EXPECT_EQ(name.has_value(), c.accepted) << c.what;
        EXPECT_EQ(name.value_or("meadow"), "meadow") << c.what;
    }
}

TEST(ReplayReply, CarriesTheOwnersNameInFrontOfTheFile)
{
    const std::string file = "VX_RPL1 and the rest";
    const std::string reply = WriteReplayReply("alice", file);
    // fileOffset is the byte offset in the reply where the file starts, after the name.
    ReplayReply read = ReadReplayReply(reinterpret_cast<const uint8_t*>(reply.data()), reply.size());
    ASSERT_EQ(read.outcome, ReplyRead::Read);
    EXPECT_EQ(read.userName, "alice");
    EXPECT_EQ(reply.substr(read.fileOffset), file);

    // Names are cut to the 255 bytes that the game reads whatever the length says.
    const std::string longName = WriteReplayReply(std::string(300, 'n'), file);
    read = ReadReplayReply(reinterpret_cast<const uint8_t*>(longName.data()), longName.size());
    ASSERT_EQ(read.outcome, ReplyRead::Read);
    EXPECT_EQ(read.userName, std::string(255, 'n'));
    // The file is still found at fileOffset after the cut, so the length written and the name
    // bytes written agree.
    EXPECT_EQ(longName.substr(read.fileOffset), file);

    const std::string refusal = WriteReplayRefusal();
    EXPECT_EQ(ReadReplayReply(reinterpret_cast<const uint8_t*>(refusal.data()), refusal.size()).outcome,
              ReplyRead::Refused);
}
} // namespace
