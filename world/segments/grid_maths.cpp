#include "world/segments/grid_maths.h"

#include <cmath>

int32_t TruncateWorld(float value)
{
    // Well inside int32, so adding a window or a tile offset to what comes out cannot overflow either.
    constexpr float kLimit = 1.0e9f;
    if (std::isnan(value))
    {
        return 0;
    }
    if (value >= kLimit)
    {
        return int32_t(kLimit);
    }
    if (value <= -kLimit)
    {
        return -int32_t(kLimit);
    }
    return int32_t(value);
}
