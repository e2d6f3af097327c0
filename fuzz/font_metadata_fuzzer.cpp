// Font metadata blocks (VX_FMD) stored in the "fonts" sprite set.
#include "graphics/font_metadata.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qoFontMetadata metadata;
    ReadFontMetadata(metadata, data, size);
    return 0;
}
