// Sprite set files (VX_SPR).
#include "graphics/sprite_set.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Constructed with the same arguments as the seed writer's set, apart from the name.
    SpriteSet set(nullptr, 1, "fuzz");
    ReadSpriteSet(set, data, size);
    return 0;
}
