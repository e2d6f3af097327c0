#pragma once

#include "world/level_control/level_control.h"
#include "world/props/prop.h"
#include "world/scene/scene.h"
#include "world/segments/grid_maths.h"
#include "world/segments/segment_manager.h"

#include <cstdint>
#include <filesystem>
#include <string>

// A level generated through the engine's own writers: tiles set through the scene (so their edges are
// worked out as an editor's would be), filth and props put into the resident segments, the whole saved
// with the level writer among the game's levels under the working folder.
//
// Every segment holds a ground three tiles thick at a height of its own with a two-tile slope up, a
// floating platform with 45-degree ends, in some a pillar, a band of background tiles, filth and spikes
// along the ground, three props, and every eighth a backdrop prop.
namespace generated_level
{
constexpr uint32_t kLayers = 21;
constexpr uint32_t kSubLayers = 25;
constexpr uint32_t kBackgroundLayer = 12;
// Tile sprite slots of the main and the background tiles; prop sets and groups of the props.
constexpr uint8_t kGroundSet = 1;
constexpr uint8_t kBackgroundSet = 2;
constexpr uint32_t kPropSet = 1;
constexpr uint32_t kPropGroup = 1;
constexpr uint32_t kBackdropGroup = 2;
constexpr uint32_t kPropLayer = 18;
constexpr uint32_t kBackdropLayer = 3;

// Shapes: the full square, the two tiles of a 26-degree slope rising to the right, 45-degree ends.
constexpr int16_t kSquare = 0;
constexpr int16_t kSlopeLow = 10;
constexpr int16_t kSlopeHigh = 9;
constexpr int16_t kRampUp = 20;
constexpr int16_t kRampDown = 17;
// Filth side values: 1 to 7 filth, 9 to 15 spikes.
constexpr uint8_t kSpikes = 9;

inline uint32_t Mix(int32_t x, int32_t y)
{
    uint32_t h = uint32_t(x) * 0x9E3779B1u ^ uint32_t(y) * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return h;
}

inline void AddProp(qo_scene& scene, uint32_t layer, uint32_t group, uint32_t index, float x, float y,
                    float rotation)
{
    auto* prop = new qo_prop();
    prop->layer_group = layer;
    prop->layer_sub = 5;
    prop->prop_set = kPropSet;
    prop->prop_group = group;
    prop->prop_index = index;
    prop->x = x;
    prop->y = y;
    prop->rotation = rotation;
    scene.add_prop(prop);
    prop->Release();
}

// Fills segment (sx, sy), which must be resident with its eight neighbours.
inline void FillSegment(qo_scene& scene, int32_t sx, int32_t sy)
{
    const uint32_t h = Mix(sx, sy);
    const int32_t left = sx * kSegmentTiles;
    const int32_t top = sy * kSegmentTiles;
    const int32_t ground = 9 + int32_t(h % 4);
    const int32_t slope = 3 + int32_t(h >> 4 & 7);
    const uint8_t groundTile = uint8_t(1 + (h >> 20) % 4);

    // The ground, one row higher right of the slope.
    int32_t surface[kSegmentTiles];
    for (int32_t x = 0; x < kSegmentTiles; ++x)
    {
        surface[x] = x < slope ? ground : ground - 1;
        for (int32_t y = ground; y < ground + 3; ++y)
            scene.set_tile(left + x, top + y, kMainLayer, true, kSquare, kGroundSet, groundTile, 0);
        if (x == slope)
            scene.set_tile(left + x, top + ground - 1, kMainLayer, true, kSlopeLow, kGroundSet, groundTile,
                           0);
        else if (x == slope + 1)
            scene.set_tile(left + x, top + ground - 1, kMainLayer, true, kSlopeHigh, kGroundSet, groundTile,
                           0);
        else if (x > slope)
            scene.set_tile(left + x, top + ground - 1, kMainLayer, true, kSquare, kGroundSet, groundTile, 0);
        for (int32_t y = ground - 3; y < ground; ++y)
            scene.set_tile(left + x, top + y, kBackgroundLayer, true, kSquare, kBackgroundSet, 1, 0);
    }

    const int32_t platformRow = 2 + int32_t(h >> 8 & 3);
    const int32_t platformLeft = 2 + int32_t(h >> 12 & 7);
    for (int32_t x = platformLeft; x < platformLeft + 5; ++x)
    {
        const int16_t shape = x == platformLeft ? kRampUp : x == platformLeft + 4 ? kRampDown : kSquare;
        scene.set_tile(left + x, top + platformRow, kMainLayer, true, shape, kGroundSet, 2, 0);
    }
    if ((h & 0x10000) != 0)
    {
        for (int32_t y = 0; y < platformRow; ++y)
            scene.set_tile(left + kSegmentTiles - 1, top + y, kMainLayer, true, kSquare, kGroundSet, 3, 0);
    }

    // Filth on the top side of the ground (spikes on every seventh column), where the hash's bit says so.
    if (SegmentData* segment = scene.Segments()->FindSegment(sx, sy))
    {
        for (int32_t x = 0; x < kSegmentTiles; ++x)
        {
            if ((h >> x & 1) == 0)
                continue;
            FilthEntry filth;
            filth.bytes[0] = x % 7 == 0 ? kSpikes : uint8_t(1 + (h >> 3) % 3);
            segment->SetFilth(x, surface[x], filth);
        }
    }

    const float floorY = float((top + ground) * kTileSize);
    for (uint32_t i = 0; i < 3; ++i)
    {
        const float x = float((left + 1 + int32_t(i) * 4) * kTileSize + kTileSize / 2);
        AddProp(scene, kPropLayer, kPropGroup, 1 + (h >> (24 + i) & 3), x, floorY, float(i) * 30.0f - 30.0f);
    }
    if ((h & 7) == 0)
    {
        AddProp(scene, kBackdropLayer, kBackdropGroup, 1, float(left * kTileSize), float(top * kTileSize),
                0.0f);
    }
}

// Generates a level `width` x `height` segments large, from segment (0, 0), and saves it as `name`.
// False when the file was not written.
inline bool Generate(const std::string& name, int32_t width, int32_t height)
{
    // The file is not there yet, so the scene starts as an empty world of that name.
    qo_scene* scene = new qo_scene({}, kLayers, kSubLayers, name);
    // Each window position fills the 30 x 30 segments inside its 32 x 32 window, whose neighbours are
    // then resident too; the window moves on by 30 segments.
    constexpr int32_t kStep = 30;
    for (int32_t y0 = 0; y0 < height; y0 += kStep)
    {
        for (int32_t x0 = 0; x0 < width; x0 += kStep)
        {
            // A camera in segment c makes the window c - 15 .. c + 16.
            scene->set_camera({float((x0 + 14) * kSegmentWorldSize + kSegmentWorldSize / 2),
                               float((y0 + 14) * kSegmentWorldSize + kSegmentWorldSize / 2), 1.0f, 0.0f});
            scene->update();
            scene->process_pending();
            for (int32_t sy = y0; sy < y0 + kStep && sy < height; ++sy)
                for (int32_t sx = x0; sx < x0 + kStep && sx < width; ++sx)
                    FillSegment(*scene, sx, sy);
        }
    }
    SaveLevel(*scene);
    scene->Release();
    return std::filesystem::is_regular_file(LevelPath(LevelLocation::Game, name));
}
} // namespace generated_level
