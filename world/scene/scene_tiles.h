#pragma once

#include "world/tiles/tile_access.h"

#include <cstdint>

class qo_scene;

// The scene's tile edit. On the main layer a stored cell first runs the filth-block rule, and the resting
// emitters of its filth follow the tile's solidity; a filth block that soiled a side, or a changed cell,
// updates the filth joins around it.
class SceneTileGrid final : public TileGrid
{
public:
    // The scene must have a level.
    explicit SceneTileGrid(qo_scene& scene);
    bool Store(int32_t x, int32_t y, uint32_t layer, const TileCell& cell) override;

private:
    qo_scene& scene_;
};

// Stores the cell and, when it differs from the stored one, recomputes the edges of the tile and of its
// neighbours. Nothing for a scene without a level.
void SetTile(qo_scene& scene, int32_t x, int32_t y, uint32_t layer, const TileCell& cell);
