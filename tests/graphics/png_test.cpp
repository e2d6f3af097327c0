/*
 * Tests PNG loading and writing, with libpng used directly as the reference. EncodeRaw and
 * DecodeRaw produce and read files independently of the code under test, ToMemory wraps
 * WritePngToMemory, and Fill gives reproducible random pixels. The cases pin the pixel word order
 * and the return code and exact log line for each failure. They also check that a failed load
 * leaves the target image as it was and that a failing file write keeps the older file. Truncated,
 * corrupted and oversized input must all be refused.
 */
#include "graphics/png.h"

#include "core/memory_pool.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <sys/resource.h>

#include <csignal>
#include <random>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<uint8_t>;

// Runs the callback with stderr captured and returns what it printed.
std::string CapturedLog(const std::function<void()>& run)
{
    testing::internal::CaptureStderr();
    run();
    return testing::internal::GetCapturedStderr();
}

// Encodes raw sample bytes with libpng directly, so the tests do not depend on the writer under test.
Bytes EncodeRaw(uint32_t width, uint32_t height, int colourType, int bitDepth, const Bytes& samples)
{
    // libpng writes through the callback, which appends each piece of output to the vector; no
    // flush callback is given.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    Bytes out;
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t length)
        {
            auto* o = static_cast<Bytes*>(png_get_io_ptr(p));
            o->insert(o->end(), data, data + length);
        },
        nullptr);
    png_set_IHDR(png, info, width, height, bitDepth, colourType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Palette images need a palette, and two entries cover the sample value 1 used by the tests.
    if (colourType == PNG_COLOR_TYPE_PALETTE)
    {
        png_color palette[2] = {{0, 0, 0}, {255, 255, 255}};
        png_set_PLTE(png, info, palette, 2);
    }
    png_write_info(png, info);
    // samples must hold height rows of rowBytes each, the row size libpng computes for the chosen
    // type and depth.
    const size_t rowBytes = png_get_rowbytes(png, info);
    for (uint32_t y = 0; y < height; ++y)
        png_write_row(png, samples.data() + y * rowBytes);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// Decodes to raw RGBA bytes with libpng directly.
Bytes DecodeRaw(const Bytes& file, uint32_t& width, uint32_t& height)
{
    // Uses libpng's simplified reader. Asking for PNG_FORMAT_RGBA gives four 8-bit samples per
    // pixel, and a row stride of 0 packs the rows tightly.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    EXPECT_TRUE(png_image_begin_read_from_memory(&image, file.data(), file.size()));
    image.format = PNG_FORMAT_RGBA;
    Bytes pixels(PNG_IMAGE_SIZE(image));
    EXPECT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr));
    width = image.width;
    height = image.height;
    return pixels;
}

// WritePngToMemory returns 1 on success. The buffer it hands back is copied out and then freed
// with PoolFree.
Bytes ToMemory(const qoImage& image)
{
    uint8_t* data = nullptr;
    uint32_t size = 0;
    EXPECT_EQ(WritePngToMemory(image, &data, &size), 1);
    Bytes out(data, data + size);
    PoolFree(data);
    return out;
}

// Seeded Mersenne Twister words, so every channel, alpha included, takes arbitrary values while
// each run sees the same image.
void Fill(qoImage& image, uint32_t seed)
{
    std::mt19937 random(seed);
    for (uint32_t i = 0; i < image.Width() * image.Height(); ++i)
        image.Pixels()[i] = static_cast<uint32_t>(random());
}

TEST(Png, MemoryRoundTripKeepsEveryPixelAtOddSizes)
{
    // Widths and heights of one and of odd values catch row stride and edge mistakes; pixels with
    // any alpha must come back word for word.
    const std::pair<uint32_t, uint32_t> sizes[] = {{1, 1}, {3, 5}, {17, 1}, {1, 9}, {13, 7}, {382, 182}};
    for (auto [w, h] : sizes)
    {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        qoImage original;
        ASSERT_TRUE(original.Create(w, h));
        Fill(original, w * 31 + h);
        const Bytes file = ToMemory(original);
        qoImage back;
        ASSERT_EQ(LoadPngFromMemory(back, file.data(), static_cast<uint32_t>(file.size())), 1);
        ASSERT_EQ(back.Width(), w);
        ASSERT_EQ(back.Height(), h);
        EXPECT_EQ(std::vector<uint32_t>(back.Pixels(), back.Pixels() + w * h),
                  std::vector<uint32_t>(original.Pixels(), original.Pixels() + w * h));
    }
}

TEST(Png, PixelWordsAreArgbAndFileBytesAreRgba)
{
    // The RGBA pixel 10, 20, 30, 255 becomes the word 0xFF0A141E: alpha in the top byte, then red,
    // green and blue. Writing the image back must give the same RGBA file bytes.
    const Bytes file = EncodeRaw(2, 1, PNG_COLOR_TYPE_RGBA, 8, {10, 20, 30, 255, 1, 2, 3, 4});
    qoImage image;
    ASSERT_EQ(LoadPngFromMemory(image, file.data(), static_cast<uint32_t>(file.size())), 1);
    EXPECT_EQ(image.GetPixel(0, 0), 0xFF0A141Eu);
    EXPECT_EQ(image.GetPixel(1, 0), 0x04010203u);

    uint32_t w = 0, h = 0;
    EXPECT_EQ(DecodeRaw(ToMemory(image), w, h), (Bytes{10, 20, 30, 255, 1, 2, 3, 4}));
    EXPECT_EQ(w, 2u);
    EXPECT_EQ(h, 1u);
}

struct FormatCase
{
    const char* name;
    int colourType;
    int bitDepth;
    uint32_t bytesPerPixel;
};

TEST(Png, OtherFormatsAreRejectedWithMinusFive)
{
    // Only 8-bit RGBA is loaded; every other colour type and depth gets -5.
    const FormatCase cases[] = {
        {"8-bit RGB", PNG_COLOR_TYPE_RGB, 8, 3},
        {"16-bit RGBA", PNG_COLOR_TYPE_RGBA, 16, 8},
        {"grey with alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 8, 2},
        {"grey", PNG_COLOR_TYPE_GRAY, 8, 1},
        {"palette", PNG_COLOR_TYPE_PALETTE, 8, 1},
    };
    TempDir dir;
    for (const FormatCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Two by two pixels of value 1 take four times the bytes per pixel, for example 4 × 8 = 32
        // bytes for 16-bit RGBA.
        const Bytes file = EncodeRaw(2, 2, c.colourType, c.bitDepth, Bytes(4 * c.bytesPerPixel, 1));
        qoImage image;
        ASSERT_TRUE(image.Create(1, 1));
        // A marker pixel shows that a failed load leaves the image as it was.
        image.SetPixel(0, 0, 0x12345678);
        std::string log = CapturedLog(
            [&]
            { EXPECT_EQ(LoadPngFromMemory(image, file.data(), static_cast<uint32_t>(file.size())), -5); });
        // The second log line names the source: " from memory" or the file path.
        EXPECT_EQ(log, "Incorrect number of channels or bit depth in png\n from memory\n");
        const auto path = dir.Write("f.png", std::string(file.begin(), file.end()));
        log = CapturedLog([&] { EXPECT_EQ(LoadPngFile(image, path.string()), -5); });
        EXPECT_EQ(log, "Incorrect number of channels or bit depth in png\n " + path.string() + "\n");
        EXPECT_EQ(image.Width(), 1u);
        EXPECT_EQ(image.GetPixel(0, 0), 0x12345678u);
    }
}

TEST(Png, FileSignatureAndOpenFailures)
{
    TempDir dir;
    qoImage image;
    // A file that cannot be opened gives -1 and logs nothing.
    std::string log = CapturedLog([&] { EXPECT_EQ(LoadPngFile(image, (dir / "missing.png").string()), -1); });
    EXPECT_EQ(log, "");

    // Six bytes are fewer than the eight-byte PNG signature, so validation fails with -2.
    const auto shortFile = dir.Write("short.png", std::string("\x89PNG\r\n", 6));
    log = CapturedLog([&] { EXPECT_EQ(LoadPngFile(image, shortFile.string()), -2); });
    EXPECT_EQ(log, "Could not validate png " + shortFile.string() + "\n");

    const auto notPng = dir.Write("text.png", "GIF89a and more bytes");
    log = CapturedLog([&] { EXPECT_EQ(LoadPngFile(image, notPng.string()), -2); });
    EXPECT_EQ(log, "Could not validate png " + notPng.string() + "\n");

    // In memory, bytes without a PNG signature give -1 with a different message, whether the
    // buffer is 9 bytes or 3.
    const Bytes gif = {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0};
    log = CapturedLog(
        [&] { EXPECT_EQ(LoadPngFromMemory(image, gif.data(), static_cast<uint32_t>(gif.size())), -1); });
    EXPECT_EQ(log, "Error loading png from memory\n");
    log = CapturedLog([&] { EXPECT_EQ(LoadPngFromMemory(image, gif.data(), 3), -1); });
    EXPECT_EQ(log, "Error loading png from memory\n");
    EXPECT_EQ(image.Width(), 0u);
}

TEST(Png, FileRoundTripAndUnwritablePath)
{
    TempDir dir;
    qoImage original;
    ASSERT_TRUE(original.Create(5, 3));
    Fill(original, 7);
    const std::string path = (dir / "sheet.png").string();
    // write_png_file returns 1 on success and leaves no path + ".tmp" file behind.
    ASSERT_EQ(write_png_file(original, path), 1);
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
    qoImage back;
    ASSERT_EQ(LoadPngFile(back, path), 1);
    EXPECT_EQ(std::vector<uint32_t>(back.Pixels(), back.Pixels() + 15),
              std::vector<uint32_t>(original.Pixels(), original.Pixels() + 15));

    const std::string bad = (dir / "no-such-folder" / "x.png").string();
    // A path in a missing folder cannot be opened, giving -1 and a message with the path.
    const std::string log = CapturedLog([&] { EXPECT_EQ(write_png_file(original, bad), -1); });
    EXPECT_EQ(log, "Error opening file " + bad + " to write.\n");
}

// A write that fails part way (here past the file-size limit, the way a full disk fails) names the file,
// removes the partial file and leaves an older picture alone.
TEST(Png, FailedWriteIsReportedAndKeepsTheOldFile)
{
    TempDir dir;
    qoImage small;
    ASSERT_TRUE(small.Create(2, 2));
    Fill(small, 3);
    const std::string path = (dir / "debug.png").string();
    ASSERT_EQ(write_png_file(small, path), 1);
    const std::string before = TempDir::Read(path);

    // 256 × 256 random words are 256 KiB of raw pixels that hardly compress, far above the 16 KiB
    // limit set below.
    qoImage noisy;
    ASSERT_TRUE(noisy.Create(256, 256));
    std::mt19937 random(7);
    for (uint32_t i = 0; i < 256 * 256; ++i)
        noisy.Pixels()[i] = random();
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Exceeding RLIMIT_FSIZE raises SIGXFSZ, which would end the process; ignoring it makes the
    // write call fail instead.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    limited.rlim_cur = 16384;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    int result = 0;
    const std::string log = CapturedLog([&] { result = write_png_file(noisy, path); });
    // The limit and the signal handler are restored before any check, so a failing expectation
    // cannot leave them in place.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    EXPECT_EQ(result, -1);
    EXPECT_EQ(log, "Error writing file " + path + "\n");
    // The earlier file must be byte-identical, and the temporary file must be gone.
    EXPECT_EQ(TempDir::Read(path), before);
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
}

TEST(Png, EmptyImageIsNotWritten)
{
    qoImage empty;
    uint8_t* data = nullptr;
    uint32_t size = 0;
    // An image with no pixels is refused with -1, and no buffer is handed back.
    EXPECT_EQ(WritePngToMemory(empty, &data, &size), -1);
    EXPECT_EQ(data, nullptr);
}

TEST(Png, EveryTruncationIsRejectedWithoutHarm)
{
    qoImage original;
    ASSERT_TRUE(original.Create(9, 7));
    Fill(original, 3);
    const Bytes file = ToMemory(original);
    testing::internal::CaptureStderr();
    // Every prefix from 0 bytes up to one short of the full file must fail and leave the image
    // empty; stderr is captured only to keep the output quiet.
    for (size_t length = 0; length < file.size(); ++length)
    {
        // A copy of exactly `length` bytes, so reading past it is caught by the sanitizer too.
        Bytes prefix(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(length));
        qoImage image;
        EXPECT_NE(LoadPngFromMemory(image, prefix.data(), static_cast<uint32_t>(prefix.size())), 1) << length;
        EXPECT_EQ(image.Width(), 0u);
    }
    testing::internal::GetCapturedStderr();
}

TEST(Png, CorruptBytesNeverCrash)
{
    qoImage original;
    ASSERT_TRUE(original.Create(6, 5));
    Fill(original, 5);
    const Bytes file = ToMemory(original);
    testing::internal::CaptureStderr();
    int accepted = 0;
    // Starts at 8 to skip the signature, then XORs each byte in turn with 0x5A.
    for (size_t at = 8; at < file.size(); ++at)
    {
        Bytes damaged = file;
        damaged[at] ^= 0x5A;
        qoImage image;
        const int result = LoadPngFromMemory(image, damaged.data(), static_cast<uint32_t>(damaged.size()));
        if (result == 1)
        {
            ++accepted;
            // Should a damaged file load, it must still not claim more than 6 × 5 × 4 = 120
            // pixels.
            EXPECT_LE(image.Width() * image.Height(), 6u * 5u * 4u);
        }
        else
        {
            EXPECT_EQ(image.Width(), 0u);
        }
    }
    testing::internal::GetCapturedStderr();
    // Every chunk carries a checksum, so damage anywhere after the signature is noticed.
    EXPECT_EQ(accepted, 0);
}

// Rewrites the width in IHDR and fixes its checksum, as a hostile file would.
Bytes WithWidth(Bytes file, uint32_t width)
{
    // The width is the first big-endian word of the IHDR data: signature at 0–7, chunk length at
    // 8–11, type at 12–15, width at 16–19. For 4000 (0x00000FA0) the bytes become 0, 0, 0x0F,
    // 0xA0.
    file[16] = static_cast<uint8_t>(width >> 24);
    file[17] = static_cast<uint8_t>(width >> 16);
    file[18] = static_cast<uint8_t>(width >> 8);
    file[19] = static_cast<uint8_t>(width);
    // The CRC covers the chunk type and its 13 data bytes, 17 bytes from offset 12, and is stored
    // right after them at 29–32.
    const uint32_t crc = static_cast<uint32_t>(crc32(0, file.data() + 12, 17));
    file[29] = static_cast<uint8_t>(crc >> 24);
    file[30] = static_cast<uint8_t>(crc >> 16);
    file[31] = static_cast<uint8_t>(crc >> 8);
    file[32] = static_cast<uint8_t>(crc);
    return file;
}

TEST(Png, OversizedDimensionsAreRefusedBeforeAllocating)
{
    qoImage small;
    ASSERT_TRUE(small.Create(1, 1));
    small.SetPixel(0, 0, 0xFFFFFFFF);
    const Bytes file = ToMemory(small);
    // One past kPngMaxDimension is refused with -6, and the image stays empty.
    const Bytes huge = WithWidth(file, kPngMaxDimension + 1);
    qoImage image;
    const std::string log = CapturedLog(
        [&] { EXPECT_EQ(LoadPngFromMemory(image, huge.data(), static_cast<uint32_t>(huge.size())), -6); });
    EXPECT_EQ(log, "Could not read png from memory\n");
    EXPECT_EQ(image.Width(), 0u);
    // Within the limit the header is believed but the data is short: still a clean failure.
    const Bytes wide = WithWidth(file, 4000);
    EXPECT_EQ(
        CapturedLog(
            [&]
            { EXPECT_EQ(LoadPngFromMemory(image, wide.data(), static_cast<uint32_t>(wide.size())), -6); }),
        "Could not read png from memory\n");
}
} // namespace
