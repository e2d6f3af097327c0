#pragma once

#include <cstdint>

// Below this zoom the level is seen from far: only the main tile layer is drawn, without edges, filth,
// props or stars, every tile shows variant 0 and segments not streamed in show as boxes.
inline constexpr float kNearZoom = 0.2f;
// The smallest zoom the visible range is worked out for.
inline constexpr float kSmallestRangeZoom = 0.05f;

// Sub-layers of the tile drawing.
inline constexpr uint32_t kTileSubLayer = 10;
inline constexpr uint32_t kEdgeCapSubLayer = 11;
inline constexpr uint32_t kFilthSubLayer = 14;

inline constexpr uint32_t kUnloadedSegmentColour = 0x44FFFFFF;
inline constexpr uint32_t kMissingTileColour = 0x55FFFFFF;
