#pragma once

#include "core/value_types.h"

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>

class qo_prop;
class qo_scene;
class qoSpriteBuffer;
class qoSpriteManager;
class SegmentData;
class Sprite;
class SpriteSet;

// What the scene needs to queue its static world into its render scene: the tables that tie tiles,
// filth and props to sprites, the two sprite buffers, the star sprite and the clock of prop animation.
// Everything runs on the logic thread during the scripts' draw and only queues primitives.
//
// Prop sprites: a prop set is bound to a sprite set, a prop group to a name; the sprite of
// (set, group, index) is the one named group name + "_" + index in the prop set's sprite set.
class SceneDrawing
{
public:
    static constexpr uint32_t kTileSlots = 16;
    static constexpr uint32_t kTilesPerSlot = 64;
    static constexpr uint32_t kFilthEntries = 16;
    static constexpr uint32_t kFilthSlots = 8;
    static constexpr uint32_t kPropSets = 256;
    static constexpr uint32_t kPropGroups = 4096;

    explicit SceneDrawing(qo_scene& scene);

    // Setters; names of sets, sprites and buffers that are not there bind 0 (nothing drawn).
    void SetTilesetIndex(const std::string& setName, uint32_t slot);
    void SetFilthIndex(const std::string& setName, uint32_t slot);
    void SetPropSetIndex(const std::string& setName, uint32_t propSet);
    void SetPropGroupIndex(const std::string& groupName, uint32_t group);
    void SetSpriteBuffer(const std::string& name);
    void SetSpriteBufferProps(const std::string& name);
    void SetStarSprite(const std::string& setName, const std::string& spriteName);

    // Drawing.
    void DrawTiles(uint32_t first, uint32_t last, bool showMissing);
    void DrawProps(float seconds);
    void DrawBackdropProps();
    void DrawStars(uint32_t layer, uint32_t subLayer);
    void DrawProp(const qo_prop& prop);

    // Where the prop's sprite lies around its position, before rotation and scale: the bounds of its
    // first frame, or one tile from the position when it has no sprite.
    qo_rectangle PropSpriteRect(const qo_prop& prop);

    // Lookups: the global sprite index, 0 when nothing is bound.
    uint32_t TileSprite(uint32_t slot, uint32_t tile) const;
    uint32_t FilthSprite(uint32_t value) const { return value < kFilthEntries ? filthSprites_[value] : 0; }
    uint32_t PropSprite(const qo_prop& prop);
    float SceneTime() const { return sceneTime_; }

private:
    qoSpriteManager* Manager() const;
    // The sprite of that global index when it can be drawn (it has frames), else null.
    const Sprite* Drawable(uint32_t index) const;
    void DrawLayerTiles(uint32_t layer, bool showMissing);
    void DrawSegmentTiles(const SegmentData& segment, uint32_t layer, int32_t tx0, int32_t ty0, int32_t tx1,
                          int32_t ty1, bool showMissing);
    // The view's size in pixels (1 x 1 before the renderer knows it).
    vec2 ViewPixels() const;
    // Half the view in world units on a layer, through the zoom and the layer's parallax factor.
    vec2 HalfView(uint32_t layer) const;

    qo_scene& scene_;
    std::array<std::array<uint32_t, kTilesPerSlot>, kTileSlots> tileSprites_{};
    std::array<uint32_t, kFilthEntries> filthSprites_{};
    std::array<SpriteSet*, kPropSets> propSets_{};
    std::unordered_map<uint32_t, std::string> propGroups_;
    // Prop key to sprite, filled as props are drawn (0 remembers a miss); emptied by every binding.
    std::unordered_map<uint32_t, uint32_t> propSprites_;
    qoSpriteBuffer* tileBuffer_ = nullptr;
    qoSpriteBuffer* propBuffer_ = nullptr;
    uint32_t starSprite_ = 0;
    float sceneTime_ = 0.0f;
};
