// PNG pictures from memory, as sprite frames and level pictures arrive.
#include "graphics/image.h"
#include "graphics/png.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qoImage image;
    LoadPngFromMemory(image, data, static_cast<uint32_t>(size));
    return 0;
}
