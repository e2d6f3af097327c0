#pragma once

#include "graphics/image.h"

#include <cstdint>
#include <cstdio>
#include <string>

// PNG reading and writing through libpng. Only 8-bit RGBA pictures are read; pixels are converted
// between PNG's R, G, B, A bytes and the image word 0xAARRGGBB.

// Result codes of the readers.
enum PngResult : int
{
    kPngOk = 1,
    kPngNotOpened = -1,    // file not opened (file reader); bad signature (memory reader)
    kPngBadSignature = -2, // file reader only
    kPngNoReadStruct = -3,
    kPngNoInfoStruct = -4,
    kPngWrongFormat = -5, // not 8-bit RGBA
    kPngCorrupt = -6,     // libpng gave up on the data (truncated, damaged, or larger than kPngMaxDimension)
};

// Pictures wider or taller than this are refused before any pixel memory is taken.
constexpr uint32_t kPngMaxDimension = 8192;

// On failure the image is left as it was.
int LoadPngFile(qoImage& image, const std::string& path);
int LoadPngFromMemory(qoImage& image, const void* data, uint32_t size);

// 1, or -1 on any failure. The file is written beside its final name and renamed into place.
int write_png_file(const qoImage& image, const std::string& path);
// On success *out holds a memory-pool buffer of *outSize bytes that the caller frees with PoolFree.
int WritePngToMemory(const qoImage& image, uint8_t** out, uint32_t* outSize);

// Reads 8 bytes from the stream and compares them with the PNG signature.
bool CheckPngSignature(std::FILE* stream);
