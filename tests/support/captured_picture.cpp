/*
 * Reads a PNG into a CapturedPicture by way of libpng's simplified API; false on any failure.
 */
#include "tests/support/captured_picture.h"

#include <png.h>

bool ReadCapture(const std::filesystem::path& file, CapturedPicture& picture)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.c_str()))
        return false;
    // BGRA bytes in memory, read as little-endian 32-bit words, give 0xAARRGGBB; a row stride of 0
    // means rows are packed tightly.
    image.format = PNG_FORMAT_BGRA;
    picture.width = image.width;
    picture.height = image.height;
    picture.pixels.resize(size_t(image.width) * image.height);
    return png_image_finish_read(&image, nullptr, picture.pixels.data(), 0, nullptr) != 0;
}
