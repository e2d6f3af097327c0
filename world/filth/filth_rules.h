#pragma once

#include <array>
#include <cstdint>

class qo_scene;

// The four side values of a tile, in TileSide order.
using FilthSides = std::array<uint8_t, 4>;

// Sets the sides of main-layer tile (x, y) under the filth rules and returns how many changed:
// - only a side with its collision bit takes filth (elsewhere 0);
// - without `overwrite` spikes stay;
// - without `allowChange` a filthy side can be cleaned but not turned into another kind;
// - an empty tile and a filth block take no filth at all.
// The joins around the tile are left to the caller. 0 when the tile's segment is not resident (or the
// scene has no level).
uint32_t SetTileFilthSides(qo_scene& scene, int32_t x, int32_t y, const FilthSides& values, bool overwrite,
                           bool allowChange);
// The same, then the joins of the 3 x 3 tiles around it when anything changed.
uint32_t SetTileFilth(qo_scene& scene, int32_t x, int32_t y, const FilthSides& values, bool overwrite,
                      bool allowChange);
// `value` on the flagged sides, the others kept as they are; then as SetTileFilth.
uint32_t SetTileFilthFlagged(qo_scene& scene, int32_t x, int32_t y, uint8_t value, bool overwrite,
                             bool allowChange, const std::array<bool, 4>& flags);
