/*
 * Checks reading a whole file into a vector or into memory a callback supplies, both under an
 * inclusive size limit and reporting Read, Missing or Failed. It also checks SaveFileAtomically,
 * which writes a ".tmp" beside the target and renames it over the target, leaving no temporary and
 * no partial file when it fails.
 */
#include "core/whole_file.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{
// Builds the expected bytes from a string whose length was set explicitly, so embedded NULs stay
// in.
std::vector<uint8_t> Bytes(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}
} // namespace

TEST(WholeFile, ReadsEveryByteOfABinaryFile)
{
    TempDir dir;
    // The explicit length keeps the NUL. Together with the CR LF and the high bytes, any newline
    // translation or any stop at a NUL would change the result.
    const std::string contents("a\0b\r\n\xff\x1a end", 11);
    const std::string path = dir.Write("data.bin", contents).string();
    // The stale contents show that a read replaces the vector rather than appending to it.
    std::vector<uint8_t> bytes = {9, 9};
    EXPECT_EQ(ReadWholeFile(path, bytes, 1024), WholeFileRead::Read);
    EXPECT_EQ(bytes, Bytes(contents));
}

TEST(WholeFile, SizeLimitIsInclusive)
{
    TempDir dir;
    const std::string path = dir.Write("data.bin", "12345").string();
    std::vector<uint8_t> bytes;
    EXPECT_EQ(ReadWholeFile(path, bytes, 5), WholeFileRead::Read);
    EXPECT_EQ(bytes, Bytes("12345"));
    // One byte over the limit fails, and the vector filled by the previous read is emptied.
    EXPECT_EQ(ReadWholeFile(path, bytes, 4), WholeFileRead::Failed);
    EXPECT_TRUE(bytes.empty());
}

TEST(WholeFile, MissingFileAndFolderAreToldApart)
{
    TempDir dir;
    // Prefilled so the test shows that a missing file also clears the output.
    std::vector<uint8_t> bytes = {1};
    EXPECT_EQ(ReadWholeFile((dir / "absent").string(), bytes, 1024), WholeFileRead::Missing);
    EXPECT_TRUE(bytes.empty());

    // A folder opens as a stream on Linux; it must not pass for a file.
    std::filesystem::create_directory(dir / "folder");
    bytes = {1};
    // The huge limit rules out the size check as the cause of the failure.
    EXPECT_EQ(ReadWholeFile((dir / "folder").string(), bytes, 1u << 30), WholeFileRead::Failed);
    EXPECT_TRUE(bytes.empty());
}

TEST(WholeFile, EmptyFileIsReadWithoutTouchingMemory)
{
    TempDir dir;
    const std::string path = dir.Write("empty", "").string();
    std::vector<size_t> asked;
    // For an empty file the callback is still asked once, for 0 bytes. Returning nullptr there is
    // not a failure, since nothing is written.
    const WholeFileRead result = ReadWholeFileInto(path, 16,
                                                   [&asked](size_t size) -> void*
                                                   {
                                                       asked.push_back(size);
                                                       return nullptr;
                                                   });
    EXPECT_EQ(result, WholeFileRead::Read);
    EXPECT_EQ(asked, std::vector<size_t>{0});
}

TEST(WholeFile, CallerMemoryIsAskedForOnceAndMayRefuse)
{
    TempDir dir;
    const std::string path = dir.Write("data.bin", "payload").string();
    std::string placed;
    // The callback sizes the string to the asked length with placeholders, and the read overwrites
    // them with the file's 7 bytes.
    EXPECT_EQ(ReadWholeFileInto(path, 100,
                                [&placed](size_t size) -> void*
                                {
                                    placed.assign(size, '?');
                                    return placed.data();
                                }),
              WholeFileRead::Read);
    EXPECT_EQ(placed, "payload");

    int calls = 0;
    auto refuse = [&calls](size_t) -> void*
    {
        ++calls;
        return nullptr;
    };
    EXPECT_EQ(ReadWholeFileInto(path, 100, refuse), WholeFileRead::Failed);
    EXPECT_EQ(calls, 1);

    // Over the limit nothing is asked for.
    calls = 0;
    // A 7-byte file against a limit of 3 fails before the callback is reached.
    EXPECT_EQ(ReadWholeFileInto(path, 3, refuse), WholeFileRead::Failed);
    EXPECT_EQ(calls, 0);
}

TEST(WholeFile, SavingReplacesTheFileAndLeavesNoTemporary)
{
    TempDir dir;
    // Old contents longer than the new ones show that the file is replaced, with no tail of the
    // old data left over.
    const std::string path = dir.Write("save", "old contents that are longer").string();
    const std::string contents("new\0data", 8);
    ASSERT_TRUE(SaveFileAtomically(path, contents.data(), contents.size()));
    EXPECT_EQ(TempDir::Read(path), contents);
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));

    // Null data with size 0 is accepted and leaves an empty file.
    ASSERT_TRUE(SaveFileAtomically(path, nullptr, 0));
    EXPECT_EQ(TempDir::Read(path), "");
}

TEST(WholeFile, SavingThatCannotFinishReportsFailureAndKeepsWhatWasThere)
{
    TempDir dir;
    // No folder to write the temporary into.
    const std::string unreachable = (dir / "no_folder" / "save").string();
    EXPECT_FALSE(SaveFileAtomically(unreachable, "x", 1));
    EXPECT_FALSE(std::filesystem::exists(unreachable));

    // A folder in the way: the rename fails and the temporary goes.
    std::filesystem::create_directories(dir / "taken" / "inside");
    // The folder's child lets the test confirm afterwards that the failed save left the folder
    // whole.
    const std::string taken = (dir / "taken").string();
    EXPECT_FALSE(SaveFileAtomically(taken, "x", 1));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "taken" / "inside"));
    EXPECT_FALSE(std::filesystem::exists(taken + ".tmp"));
}
