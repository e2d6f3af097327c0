#pragma once

#include <array>
#include <cstdint>

class qo_scene;

// What a projection throws: `value` from the points of a box toward `angle` (degrees, 0 up, clockwise)
// as far as `distance`, spread over a cone of `cone` degrees, onto the sides flagged in `sides` (TileSide
// order), under the set rules' overwrite and allow-change flags.
struct FilthProjection
{
    float x, y, width, height;
    uint8_t value;
    float angle, distance, cone;
    bool overwrite, allowChange;
    std::array<bool, 4> sides;
};

// Soils every main-layer side that a ray from a sample point of the box reaches unshadowed inside the
// cone (or near its axis), and returns how many sides changed. Empties the scene's filth-change record
// first.
uint32_t ProjectTileFilth(qo_scene& scene, const FilthProjection& projection);
