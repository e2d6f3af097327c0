/*
 * Binds tiles, filth, props and the star sprite to global sprite indexes from the render scene's
 * sprite manager, then queues props and stars for the visible part of the world. The setters fill
 * fixed tables and a name per prop group, and PropSprite resolves a prop through them lazily into
 * a cache that every prop binding empties. Each draw call reads the scene's camera, works out the
 * visible range through HalfView, walks the segments, level blocks or star cells in it and hands
 * each item to the render scene. DrawProps also advances the clock that phases prop animation.
 */
#include "world/drawing/scene_drawing.h"

#include "core/debug_stream.h"
#include "graphics/render_primitive.h"
#include "graphics/render_scene.h"
#include "graphics/renderer.h"
#include "graphics/sprite_manager.h"
#include "graphics/sprite_set.h"
#include "world/drawing/draw_hashes.h"
#include "world/drawing/drawing_constants.h"
#include "world/props/prop.h"
#include "world/scene/scene.h"
#include "world/segments/grid_maths.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace
{
// Side of one star cell in world units; each cell holds exactly one star.
constexpr float kStarCell = 2048.0f;
// Star cells looked at across one axis at most, whatever the layer's parallax makes of the view.
constexpr int32_t kMaxStarCells = 32;
// Blocks of backdrop props looked at on each side of the camera's block at most.
constexpr int32_t kMaxBackdropBlockReach = 8;

// Cells of `size` world units from `low` to `high`, inclusive; both ends pass TruncateWorld, so a camera
// at NaN or far out still gives a bounded, well-defined range.
void CellRange(float low, float high, int32_t size, int32_t& first, int32_t& last)
{
    // Floor before truncating so negative positions round toward minus infinity; for example low =
    // -1.5 with size 48 gives floor -2 and cell -1, not 0.
    first = FloorDiv(TruncateWorld(std::floor(low)), size);
    last = FloorDiv(TruncateWorld(std::floor(high)), size);
}
} // namespace

// Holds only a reference to the scene; the manager, renderer and segments are looked up on each
// call, so they may appear or change between calls.
SceneDrawing::SceneDrawing(qo_scene& scene) : scene_(scene) {}

qoSpriteManager* SceneDrawing::Manager() const
{
    qo_render_scene* render = scene_.RenderScene();
    return render != nullptr ? render->SpriteManager() : nullptr;
}

// Index 0 stands for "nothing bound" throughout the tables, so it never reaches the manager.
const Sprite* SceneDrawing::Drawable(uint32_t index) const
{
    qoSpriteManager* manager = Manager();
    if (index == 0 || manager == nullptr)
    {
        return nullptr;
    }
    const Sprite* sprite = manager->GetSprite(index);
    // Requiring frames and a positive animation length lets callers take a frame modulo
    // AnimationLength without dividing by zero.
    return sprite != nullptr && sprite->FrameCount() > 0 && sprite->AnimationLength() > 0 ? sprite : nullptr;
}

uint32_t SceneDrawing::TileSprite(uint32_t slot, uint32_t tile) const
{
    // Out-of-range slot or tile reads as 0, the unbound index.
    return slot < kTileSlots && tile < kTilesPerSlot ? tileSprites_[slot][tile] : 0;
}

void SceneDrawing::SetTilesetIndex(const std::string& setName, uint32_t slot)
{
    if (slot >= kTileSlots)
    {
        debugStream << "Tileset slot " << slot << " is out of range for \"" << setName << "\"\n";
        return;
    }
    qoSpriteManager* manager = Manager();
    const SpriteSet* set = manager != nullptr ? manager->FindSpriteSet(setName) : nullptr;
    // Tile 0 is never filled and keeps 0; tiles 1 to 63 take the sprites named "tile1" to
    // "tile63", and a missing set or sprite writes 0, clearing an older binding.
    for (uint32_t n = 1; n < kTilesPerSlot; ++n)
    {
        const Sprite* sprite = set != nullptr ? set->FindSprite("tile" + std::to_string(n)) : nullptr;
        tileSprites_[slot][n] = sprite != nullptr ? sprite->globalIndex : 0;
    }
    // Binding a tile set also rebinds that slot's filth and spikes, but only for slots below
    // kFilthSlots.
    SetFilthIndex(setName, slot);
}

void SceneDrawing::SetFilthIndex(const std::string& setName, uint32_t slot)
{
    // Filth values 1 to 7 draw the "filth" sprite of their slot, 9 to 15 the "spikes" of slot value - 8.
    if (slot >= kFilthSlots)
    {
        // For example slot 3 writes its filth sprite to entry 3 and its spikes to entry 11; slots
        // 8 and above are ignored silently.
        return;
    }
    qoSpriteManager* manager = Manager();
    const SpriteSet* set = manager != nullptr ? manager->FindSpriteSet(setName) : nullptr;
    const Sprite* filth = set != nullptr ? set->FindSprite("filth") : nullptr;
    const Sprite* spikes = set != nullptr ? set->FindSprite("spikes") : nullptr;
    filthSprites_[slot] = filth != nullptr ? filth->globalIndex : 0;
    filthSprites_[kFilthSlots + slot] = spikes != nullptr ? spikes->globalIndex : 0;
}

void SceneDrawing::SetPropSetIndex(const std::string& setName, uint32_t propSet)
{
    if (propSet >= kPropSets)
    {
        debugStream << "Prop set " << propSet << " is out of range for \"" << setName << "\"\n";
        return;
    }
    qoSpriteManager* manager = Manager();
    // A name that is not found stores null, which makes every prop of this set resolve to 0.
    propSets_[propSet] = manager != nullptr ? manager->FindSpriteSet(setName) : nullptr;
    // Cached indexes were resolved through the old bindings, so the whole cache is dropped.
    propSprites_.clear();
}

void SceneDrawing::SetPropGroupIndex(const std::string& groupName, uint32_t group)
{
    if (group >= kPropGroups)
    {
        debugStream << "Prop group " << group << " is out of range for \"" << groupName << "\"\n";
        return;
    }
    propGroups_[group] = groupName;
    propSprites_.clear();
}

void SceneDrawing::SetSpriteBuffer(const std::string& name)
{
    qoSpriteManager* manager = Manager();
    // The tile buffer is also the star fallback when no prop buffer is bound.
    tileBuffer_ = manager != nullptr ? manager->FindSpriteBuffer(name) : nullptr;
    if (tileBuffer_ == nullptr)
    {
        debugStream << "Sprite buffer \"" << name << "\" not found for tiles\n";
    }
}

void SceneDrawing::SetSpriteBufferProps(const std::string& name)
{
    qoSpriteManager* manager = Manager();
    propBuffer_ = manager != nullptr ? manager->FindSpriteBuffer(name) : nullptr;
    if (propBuffer_ == nullptr)
    {
        debugStream << "Sprite buffer \"" << name << "\" not found for props\n";
    }
}

void SceneDrawing::SetStarSprite(const std::string& setName, const std::string& spriteName)
{
    qoSpriteManager* manager = Manager();
    const SpriteSet* set = manager != nullptr ? manager->FindSpriteSet(setName) : nullptr;
    const Sprite* sprite = set != nullptr ? set->FindSprite(spriteName) : nullptr;
    starSprite_ = sprite != nullptr ? sprite->globalIndex : 0;
}

uint32_t SceneDrawing::PropSprite(const qo_prop& prop)
{
    // For set 2, group 5, index 7 the key is ((5 | 2 << 12) << 12) | 7 = 33574919.
    const uint32_t key = PackTileKey(prop.prop_set, prop.prop_group, prop.prop_index);
    const auto found = propSprites_.find(key);
    if (found != propSprites_.end())
    {
        return found->second;
    }
    uint32_t index = 0;
    const auto group = propGroups_.find(prop.prop_group);
    // Resolving needs both a bound sprite set and a named group; otherwise 0 is cached like a
    // miss.
    if (prop.prop_set < kPropSets && propSets_[prop.prop_set] != nullptr && group != propGroups_.end())
    {
        const Sprite* sprite =
            propSets_[prop.prop_set]->FindSprite(group->second + "_" + std::to_string(prop.prop_index));
        index = sprite != nullptr ? sprite->globalIndex : 0;
    }
    propSprites_.emplace(key, index);
    return index;
}

qo_rectangle SceneDrawing::PropSpriteRect(const qo_prop& prop)
{
    const Sprite* sprite = Drawable(PropSprite(prop));
    const SpriteFrame* frame = sprite != nullptr ? sprite->GetFrame(0, 0) : nullptr;
    if (frame == nullptr)
    {
        // Without a drawable first frame the rectangle is one tile down and right of the prop's
        // position.
        return {0.0f, 0.0f, float(kTileSize), float(kTileSize)};
    }
    return {float(frame->bounds.top), float(frame->bounds.left), float(frame->bounds.bottom),
            float(frame->bounds.right)};
}

vec2 SceneDrawing::ViewPixels() const
{
    qo_render_scene* render = scene_.RenderScene();
    if (render == nullptr || render->Renderer() == nullptr)
    {
        return {1.0f, 1.0f};
    }
    // Each side is at least 1 pixel, so a renderer reporting a 0 size still gives a non-empty
    // view.
    return {float(std::max<uint32_t>(render->Renderer()->ViewWidth(), 1)),
            float(std::max<uint32_t>(render->Renderer()->ViewHeight(), 1))};
}

vec2 SceneDrawing::HalfView(uint32_t layer) const
{
    qo_render_scene* render = scene_.RenderScene();
    const float parallax =
        render != nullptr && layer < render->LayerCount() ? render->Layer(layer).parallax : 1.0f;
    // std::max keeps its first argument when the zoom is NaN, so a NaN zoom reads as 0.05.
    const float zoom = std::max(kSmallestRangeZoom, scene_.get_camera().zoom);
    const float reach = std::max(kSmallestRangeZoom, zoom * (std::isfinite(parallax) ? parallax : 1.0f));
    const vec2 pixels = ViewPixels();
    // For a 1920-pixel-wide view at zoom 1 on a layer of parallax 0.5, reach is 0.5 and half.x is
    // 960 / 0.5 = 1920 world units.
    return {pixels.x * 0.5f / reach, pixels.y * 0.5f / reach};
}

void SceneDrawing::DrawProp(const qo_prop& prop)
{
    qo_render_scene* render = scene_.RenderScene();
    const Sprite* sprite = Drawable(PropSprite(prop));
    // The layer group doubles as the render layer, so props on groups the render scene lacks are
    // skipped.
    if (render == nullptr || sprite == nullptr || propBuffer_ == nullptr ||
        prop.layer_group >= render->LayerCount())
    {
        return;
    }
    // A phase from position, id and layer group starts neighbouring props of one sprite on
    // different frames, and stays the same from frame to frame.
    const uint32_t phase = HashInt(uint32_t(TruncateWorld(prop.y)) ^ uint32_t(TruncateWorld(prop.x)), prop.id,
                                   prop.layer_group) /
                           613;
    // The animation advances 12 frames per second of scene time.
    const uint32_t tick = uint32_t(TruncateWorld(sceneTime_ * 12.0f));
    // For example phase 100 at tick 30 on an 8-frame sprite shows frame 130 % 8 = 2.
    const uint32_t frame = (phase + tick) % sprite->AnimationLength();
    render->QueueSprite(prop.layer_group, prop.layer_sub, sprite->globalIndex, frame, kModeMain, prop.palette,
                        0xFFFFFFFF, propBuffer_, prop.x, prop.y, prop.rotation, prop.scale_x, prop.scale_y);
}

void SceneDrawing::DrawProps(float seconds)
{
    if (std::isfinite(seconds))
    {
        // A non-finite step would poison the clock for good, so it is dropped; the clock still
        // advances when nothing is drawn below.
        sceneTime_ += seconds;
    }
    SegmentManager* segments = scene_.Segments();
    const camera view = scene_.get_camera();
    // The negated test also stops a NaN zoom.
    if (segments == nullptr || !(view.zoom >= kNearZoom))
    {
        return;
    }
    // Props of the segments (layer groups above the backdrop ones) move with the camera.
    const vec2 half = HalfView(kMainLayer);
    int32_t sx0, sx1, sy0, sy1;
    CellRange(view.x - half.x, view.x + half.x, kSegmentWorldSize, sx0, sx1);
    CellRange(view.y - half.y, view.y + half.y, kSegmentWorldSize, sy0, sy1);
    // A sprite reaches past its position: one segment more on every side.
    sx0 = std::max(sx0 - 1, segments->X0());
    sx1 = std::min(sx1 + 1, segments->X1());
    sy0 = std::max(sy0 - 1, segments->Y0());
    sy1 = std::min(sy1 + 1, segments->Y1());
    for (int32_t sy = sy0; sy <= sy1; ++sy)
    {
        for (int32_t sx = sx0; sx <= sx1; ++sx)
        {
            // Segments that are not there are skipped.
            if (const SegmentData* segment = segments->FindSegment(sx, sy))
            {
                for (const qo_prop* prop : segment->Props())
                {
                    DrawProp(*prop);
                }
            }
        }
    }
}

void SceneDrawing::DrawBackdropProps()
{
    SegmentManager* segments = scene_.Segments();
    if (segments == nullptr)
    {
        return;
    }
    const camera view = scene_.get_camera();
    // The backdrop layers can each have their own parallax: take the widest view among them.
    vec2 half{0.0f, 0.0f};
    // Every layer from 0 to kHighestBackdropLayer is taken, whatever its parallax.
    for (uint32_t layer = 0; layer <= qo_scene::kHighestBackdropLayer; ++layer)
    {
        const vec2 layerHalf = HalfView(layer);
        half.x = std::max(half.x, layerHalf.x);
        half.y = std::max(half.y, layerHalf.y);
    }
    int32_t bx0, bx1, by0, by1;
    CellRange(view.x - half.x, view.x + half.x, kBlockWorldSize, bx0, bx1);
    CellRange(view.y - half.y, view.y + half.y, kBlockWorldSize, by0, by1);
    const int32_t cx = FloorDiv(TruncateWorld(view.x), kBlockWorldSize);
    const int32_t cy = FloorDiv(TruncateWorld(view.y), kBlockWorldSize);
    // Besides the one-block margin, the range is capped at 8 blocks each side of the camera's
    // block, so at most 17 x 17 blocks are visited even when a tiny parallax makes the view huge.
    bx0 = std::max(bx0 - 1, cx - kMaxBackdropBlockReach);
    bx1 = std::min(bx1 + 1, cx + kMaxBackdropBlockReach);
    by0 = std::max(by0 - 1, cy - kMaxBackdropBlockReach);
    by1 = std::min(by1 + 1, cy + kMaxBackdropBlockReach);
    for (int32_t by = by0; by <= by1; ++by)
    {
        for (int32_t bx = bx0; bx <= bx1; ++bx)
        {
            if (LevelSegment* block = segments->Store().FindLevelBlock(bx, by))
            {
                for (const qo_prop* prop : block->Contents().Props())
                {
                    DrawProp(*prop);
                }
            }
        }
    }
}

void SceneDrawing::DrawStars(uint32_t layer, uint32_t subLayer)
{
    qo_render_scene* render = scene_.RenderScene();
    const camera view = scene_.get_camera();
    const Sprite* sprite = Drawable(starSprite_);
    // Stars use the prop buffer, or the tile buffer when none is bound.
    qoSpriteBuffer* buffer = propBuffer_ != nullptr ? propBuffer_ : tileBuffer_;
    if (render == nullptr || sprite == nullptr || buffer == nullptr || layer >= render->LayerCount() ||
        !(view.zoom >= kNearZoom))
    {
        return;
    }
    const float top = render->starScaleTop;
    const float middle = render->starScaleMiddle;
    const float bottom = render->starScaleBottom;
    // If all three scales are 0, negative or NaN, no star could show, so the cell walk is skipped.
    if (!(std::max({top, middle, bottom}) > 0.0f))
    {
        return;
    }
    // The clamp keeps both halves of the gradient below from dividing by zero.
    const float gradientMiddle = std::clamp(render->starGradientMiddle, 0.001f, 0.999f);
    const vec2 half = HalfView(layer);
    int32_t cx0, cx1, cy0, cy1;
    CellRange(view.x - half.x, view.x + half.x, int32_t(kStarCell), cx0, cx1);
    CellRange(view.y - half.y, view.y + half.y, int32_t(kStarCell), cy0, cy1);
    // Only the end is capped, so a huge view draws the first 32 cells from its low corner on each
    // axis.
    cx1 = std::min(cx1, cx0 + kMaxStarCells - 1);
    cy1 = std::min(cy1, cy0 + kMaxStarCells - 1);
    const float viewTop = view.y - half.y;
    for (int32_t cy = cy0; cy <= cy1; ++cy)
    {
        for (int32_t cx = cx0; cx <= cx1; ++cx)
        {
            // The hash of the cell alone places and picks each star, so stars stay put as the
            // camera moves.
            const uint32_t h = HashInt(uint32_t(cx), uint32_t(cy), 0);
            // The low 16 bits place the star across the cell, the high 16 bits down it.
            const float x = float(cx) * kStarCell + float(h & 0xFFFF) / 65536.0f * kStarCell;
            const float y = float(cy) * kStarCell + float(h >> 16) / 65536.0f * kStarCell;
            // Brightness lies between 0.7 and 1.1; the part above 1 is clamped away when it
            // becomes a grey level.
            const float brightness = std::max(0.7f, float((h / 2662) % 255) * 1.1f / 255.0f);
            const uint32_t frame = (h / 1541) % 3;
            // Scale by the star's height in the view: top to middle, then middle to bottom.
            const float t = std::clamp((y - viewTop) / (2.0f * half.y), 0.0f, 1.0f);
            const float scale =
                t < gradientMiddle
                    ? top + (middle - top) * (t / gradientMiddle)
                    : middle + (bottom - middle) * ((t - gradientMiddle) / (1.0f - gradientMiddle));
            // Scales of 0, below 0 or NaN skip the star.
            if (!(scale > 0.0f))
            {
                continue;
            }
            const uint32_t grey = uint32_t(std::min(brightness, 1.0f) * 255.0f);
            // Opaque grey: the same level fills the three low bytes under a full top byte.
            const uint32_t colour = 0xFF000000u | grey << 16 | grey << 8 | grey;
            render->QueueSprite(layer, subLayer, sprite->globalIndex, frame, kModeMain, 0, colour, buffer, x,
                                y, 0.0f, scale, scale);
        }
    }
}

void qo_scene::DrawProp(const qo_prop& prop)
{
    Drawing().DrawProp(prop);
}

// GetPropCollisionRect picks props through this, so picking uses the same rectangle the drawing
// code reports.
qo_rectangle qo_scene::GetPropSpriteRect(const qo_prop& prop)
{
    return Drawing().PropSpriteRect(prop);
}
