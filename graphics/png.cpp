/*
 * Reads and writes 8-bit RGBA PNG pictures through libpng, from a file or a memory block and to a
 * file or a pool buffer. Both loaders check the signature themselves. ReadPng then decodes into a
 * separate image, reorders each pixel's bytes into 0xAARRGGBB words and swaps the result into the
 * caller's image. When libpng fails, PngError jumps back to the setjmp in ReadPng or WriteRows,
 * whose handlers release what was allocated. Files are written under a .tmp name and renamed into
 * place only after a complete, flushed write.
 */
#include "graphics/png.h"

#include "core/debug_stream.h"
#include "core/memory_pool.h"
#include "platform/durable_file.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace
{
// These are the eight bytes every PNG stream opens with; the loaders compare them before handing
// the rest to libpng.
constexpr uint8_t kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};

struct MemorySource
{
    const uint8_t* data;
    size_t size;
    // Starts at 8, past the signature that was already checked.
    size_t offset;
};

struct MemorySink
{
    // The buffer is pool memory, and on success its ownership passes to the caller of
    // WritePngToMemory.
    uint8_t* buffer = nullptr;
    size_t size = 0;
    size_t capacity = 0;
    bool failed = false;
};

void PngReadFromStream(png_structp png, png_bytep out, png_size_t length)
{
    auto* stream = static_cast<std::FILE*>(png_get_io_ptr(png));
    // A short read jumps out through libpng's error path instead of returning partial data.
    if (std::fread(out, 1, length, stream) != length)
        png_error(png, "unexpected end of file");
}

// Bounded: a request past the end of the data is refused through libpng's error path.
void PngReadFromMemory(png_structp png, png_bytep out, png_size_t length)
{
    auto* source = static_cast<MemorySource*>(png_get_io_ptr(png));
    // Written as size - offset so the test cannot overflow, since offset never passes size.
    if (length > source->size - source->offset)
        png_error(png, "unexpected end of data");
    std::memcpy(out, source->data + source->offset, length);
    source->offset += length;
}

void PngWriteToMemory(png_structp png, png_bytep data, png_size_t length)
{
    auto* sink = static_cast<MemorySink*>(png_get_io_ptr(png));
    // The finished size is handed out as 32 bits, so larger output is refused.
    if (sink->size + length > UINT32_MAX)
        png_error(png, "picture too large");
    if (sink->size + length > sink->capacity)
    {
        // Grows geometrically so a long stream of small writes stays linear.
        size_t capacity = sink->capacity == 0 ? 4096 : sink->capacity * 2;
        // Example: 4000 bytes held plus a 200-byte write doubles 4096 to 8192.
        while (capacity < sink->size + length)
            capacity *= 2;
        auto* grown = static_cast<uint8_t*>(PoolRealloc(sink->buffer, capacity));
        if (grown == nullptr)
        {
            // The old buffer stays in the sink, so it is still freed after the jump.
            sink->failed = true;
            png_error(png, "out of memory");
        }
        sink->buffer = grown;
        sink->capacity = capacity;
    }
    std::memcpy(sink->buffer + sink->size, data, length);
    sink->size += length;
}

void PngFlush(png_structp) {}

// libpng's messages are not the engine's; a failed call reports through its own result code.
void PngError(png_structp png, png_const_charp)
{
    // libpng's error handler must not return; this jumps to the most recent setjmp point.
    png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp) {}

// Everything after the signature; `what` names the source in messages. The image is replaced only
// when the whole picture decoded.
int ReadPng(qoImage& image, png_rw_ptr readFn, void* io, const std::string& what, bool fromMemory)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    if (png == nullptr)
    {
        debugStream << (fromMemory ? std::string("Could not open png from memory\n")
                                   : "Could not open " + what + "\n");
        return kPngNoReadStruct;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr)
    {
        png_destroy_read_struct(&png, nullptr, nullptr);
        debugStream << "Could not create png info struct"
                    << "\n";
        return kPngNoInfoStruct;
    }
    // The first jump point covers the header read, when only the two structs exist.
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_read_struct(&png, &info, nullptr);
        debugStream << "Could not read png " << what << "\n";
        return kPngCorrupt;
    }
    // Pictures wider or taller than the limit fail inside png_read_info and land in the handler
    // above.
    png_set_user_limits(png, kPngMaxDimension, kPngMaxDimension);
    png_set_read_fn(png, io, readFn);
    // The caller has already consumed the signature bytes.
    png_set_sig_bytes(png, 8);
    png_read_info(png, info);
    // No transforms are requested, so only 8-bit RGBA input gives four bytes per pixel word.
    if (png_get_channels(png, info) != 4 || png_get_bit_depth(png, info) != 8 ||
        png_get_color_type(png, info) != PNG_COLOR_TYPE_RGBA)
    {
        png_destroy_read_struct(&png, &info, nullptr);
        debugStream << "Incorrect number of channels or bit depth in png\n " << what << "\n";
        return kPngWrongFormat;
    }
    const uint32_t width = png_get_image_width(png, info);
    const uint32_t height = png_get_image_height(png, info);

    // The pixels and row pointers are made before the next jump point, so a longjmp from the image
    // data finds them in variables that no longer change.
    qoImage* const decoded = new qoImage;
    // rows is null when the image could not be created (past kMaxDimension, for instance) or the
    // pointer array could not be allocated. That case is raised after the second jump point, so
    // the same cleanup runs.
    png_bytep* const rows = decoded->Create(width, height)
                                ? static_cast<png_bytep*>(PoolAlloc(sizeof(png_bytep) * height))
                                : nullptr;
    // Replaces the first jump target, because from here on a failure must also free the rows and
    // the half-decoded image.
    if (setjmp(png_jmpbuf(png)))
    {
        PoolFree(rows);
        delete decoded;
        png_destroy_read_struct(&png, &info, nullptr);
        debugStream << "Could not read png " << what << "\n";
        return kPngCorrupt;
    }
    if (rows == nullptr)
        png_error(png, "out of memory");
    // Each row pointer aims into the image's own words, so libpng decodes in place.
    for (uint32_t y = 0; y < height; ++y)
        rows[y] = reinterpret_cast<png_bytep>(decoded->Pixels() + static_cast<size_t>(y) * width);
    png_read_image(png, rows);
    png_read_end(png, nullptr);
    PoolFree(rows);
    png_destroy_read_struct(&png, &info, nullptr);

    uint32_t* pixels = decoded->Pixels();
    const size_t count = static_cast<size_t>(width) * height;
    for (size_t i = 0; i < count; ++i)
    {
        const auto* b = reinterpret_cast<const uint8_t*>(pixels + i);
        // libpng leaves the bytes R, G, B, A in memory order; 10, 20, 30, 255 become 0xFF0A141E.
        pixels[i] = uint32_t{b[3]} << 24 | uint32_t{b[0]} << 16 | uint32_t{b[1]} << 8 | b[2];
    }
    // After the swap, decoded holds the image's previous pixels, and deleting it releases them.
    image.Swap(*decoded);
    delete decoded;
    return kPngOk;
}

// Writes the header, rows and end through an already prepared write struct. Returns false when libpng
// failed; `row` is a scratch buffer of width x 4 bytes.
bool WriteRows(png_structp png, png_infop info, const qoImage& image, uint8_t* row)
{
    // Any failure in this function comes back here and returns false; the caller still destroys
    // the structs.
    if (setjmp(png_jmpbuf(png)))
        return false;
    // Routed through png_error so a missing buffer is reported like any other failure.
    if (row == nullptr)
        png_error(png, "out of memory");
    png_set_IHDR(png, info, image.Width(), image.Height(), 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (uint32_t y = 0; y < image.Height(); ++y)
    {
        for (uint32_t x = 0; x < image.Width(); ++x)
        {
            const uint32_t word = image.GetPixel(x, y);
            // Back to R, G, B, A byte order: 0xFF0A141E becomes 10, 20, 30, 255.
            row[x * 4 + 0] = static_cast<uint8_t>(word >> 16);
            row[x * 4 + 1] = static_cast<uint8_t>(word >> 8);
            row[x * 4 + 2] = static_cast<uint8_t>(word);
            row[x * 4 + 3] = static_cast<uint8_t>(word >> 24);
        }
        png_write_row(png, row);
    }
    png_write_end(png, nullptr);
    return true;
}

bool CreateWriteStructs(png_structp& png, png_infop& info)
{
    // On success both structs exist and the caller must destroy them; on failure nothing is left
    // to release.
    png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    if (png == nullptr)
    {
        debugStream << "[write_png_file] png_create_write_struct failed.\n";
        return false;
    }
    info = png_create_info_struct(png);
    if (info == nullptr)
    {
        png_destroy_write_struct(&png, nullptr);
        debugStream << "[write_png_file] png_create_info_struct failed.\n";
        return false;
    }
    return true;
}
} // namespace

bool CheckPngSignature(std::FILE* stream)
{
    uint8_t header[8];
    // Leaves the stream just past the signature, where ReadPng expects it.
    return std::fread(header, 1, 8, stream) == 8 && std::memcmp(header, kSignature, 8) == 0;
}

int LoadPngFile(qoImage& image, const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    // A file that cannot be opened returns without a log line.
    if (file == nullptr)
        return kPngNotOpened;
    if (!CheckPngSignature(file))
    {
        std::fclose(file);
        debugStream << "Could not validate png " << path << "\n";
        return kPngBadSignature;
    }
    const int result = ReadPng(image, PngReadFromStream, file, path, false);
    std::fclose(file);
    return result;
}

int LoadPngFromMemory(qoImage& image, const void* data, uint32_t size)
{
    // Data shorter than 8 bytes is refused before the comparison reads 8 of them.
    if (data == nullptr || size < 8 || std::memcmp(data, kSignature, 8) != 0)
    {
        debugStream << "Error loading png from memory\n";
        return kPngNotOpened;
    }
    MemorySource source{static_cast<const uint8_t*>(data), size, 8};
    return ReadPng(image, PngReadFromMemory, &source, "from memory", true);
}

int write_png_file(const qoImage& image, const std::string& path)
{
    // The picture goes to path.tmp, and the file at path is not touched until the rename.
    const std::string temporary = path + ".tmp";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr)
    {
        debugStream << "Error opening file " << path << " to write.\n";
        // Returns 1 on success and -1 on any failure.
        return -1;
    }
    png_structp png = nullptr;
    png_infop info = nullptr;
    if (!CreateWriteStructs(png, info))
    {
        std::fclose(file);
        std::remove(temporary.c_str());
        return -1;
    }
    png_init_io(png, file);
    auto* row = static_cast<uint8_t*>(PoolAlloc(static_cast<size_t>(image.Width()) * 4));
    bool ok = WriteRows(png, info, image, row);
    PoolFree(row);
    png_destroy_write_struct(&png, &info);
    // On the disk before it takes the name, so a power cut never leaves a truncated picture.
    ok = ok && platform::FlushFileToDisk(file);
    // fclose comes first so the file is closed even after an earlier failure.
    ok = std::fclose(file) == 0 && ok;
    if (!ok || !platform::RenameDurably(temporary, path))
    {
        // On any failure the temporary file is removed.
        std::remove(temporary.c_str());
        debugStream << "Error writing file " << path << "\n";
        return -1;
    }
    return 1;
}

int WritePngToMemory(const qoImage& image, uint8_t** out, uint32_t* outSize)
{
    png_structp png = nullptr;
    png_infop info = nullptr;
    if (!CreateWriteStructs(png, info))
        return -1;
    // Kept off the stack frame that libpng jumps across.
    auto* sink = new MemorySink;
    png_set_write_fn(png, sink, PngWriteToMemory, PngFlush);
    auto* row = static_cast<uint8_t*>(PoolAlloc(static_cast<size_t>(image.Width()) * 4));
    const bool ok = WriteRows(png, info, image, row);
    PoolFree(row);
    png_destroy_write_struct(&png, &info);
    // On failure the partial buffer is freed, and *out and *outSize are left unchanged.
    if (!ok || sink->failed)
    {
        PoolFree(sink->buffer);
        delete sink;
        return -1;
    }
    *out = sink->buffer;
    *outSize = static_cast<uint32_t>(sink->size);
    // Only the sink struct goes; the pool buffer it pointed to now belongs to the caller.
    delete sink;
    return 1;
}
