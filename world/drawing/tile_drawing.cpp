#include "world/drawing/draw_hashes.h"
#include "world/drawing/drawing_constants.h"
#include "world/drawing/scene_drawing.h"
#include "world/drawing/sprite_region.h"

#include "core/value_types.h"
#include "graphics/render_scene.h"
#include "graphics/sprite_set.h"
#include "world/scene/scene.h"
#include "world/segments/grid_maths.h"
#include "world/segments/segment_manager.h"
#include "world/tiles/tile_shapes.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
constexpr float kTile = float(kTileSize);
// Frames of a tile sprite: 15 body variants, then the strips along top and bottom sides (5 each), then
// the left column: the cap before a side's first end, 3 side strips, the cap after its second end.
constexpr uint32_t kBodyFrames = 15;
constexpr uint32_t kTopStripFrame = 15;
constexpr uint32_t kBottomStripFrame = 20;
constexpr uint32_t kFirstCapFrame = 25;
constexpr uint32_t kSideStripFrame = 26;
constexpr uint32_t kSecondCapFrame = 29;
// The first top and first bottom strip have their origin at their picture's right edge (the sprite
// builder's layout), so their picture runs from -96 to 0 along the side instead of from 0 to 96.
float StripPictureStart(uint32_t frame)
{
    return frame == kTopStripFrame || frame == kBottomStripFrame ? -2.0f * float(kTileSize) : 0.0f;
}
// Frames of a filth sprite: the cap before the first end, 5 strips, the cap after the second end.
constexpr uint32_t kFilthFirstCapFrame = 0;
constexpr uint32_t kFilthSecondCapFrame = 6;
// A bend skews a strip's end toward its neighbour's; past this the skew would run off to infinity.
constexpr float kMaxBendDegrees = 60.0f;
// Stands for "the whole frame" across a strip.
constexpr float kUnbounded = 32768.0f;

// The polygon side of a tile, from its first end to its second: the top and bottom sides run left to
// right, the left and right sides top to bottom.
struct SideLine
{
    vec2 start;
    vec2 along; // unit vector from the first end to the second
    vec2 out;   // unit normal pointing away from the tile
    float length;
};

bool SideOf(const TileShape& shape, int side, float ox, float oy, SideLine& line)
{
    const int* ends = kTileSideEnds[side];
    const vec2 a{ox + shape.corners[ends[0]][0] * kTile, oy + shape.corners[ends[0]][1] * kTile};
    const vec2 b{ox + shape.corners[ends[1]][0] * kTile, oy + shape.corners[ends[1]][1] * kTile};
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    line.length = std::sqrt(dx * dx + dy * dy);
    if (line.length < 0.5f)
    {
        return false;
    }
    line.start = a;
    line.along = {dx / line.length, dy / line.length};
    // Top and right sides have the tile on the right hand of their direction, bottom and left on the left.
    line.out = (side == kSideTop || side == kSideRight) ? vec2{line.along.y, -line.along.x}
                                                        : vec2{-line.along.y, line.along.x};
    return true;
}

// How a strip picture lies in its frame: which sprite axis runs along the side and which points out.
struct StripArt
{
    bool alongX;   // along the sprite's x axis (else its y axis)
    float outSign; // the outward distance is outSign x the other sprite coordinate
};

constexpr StripArt kTopArt{true, -1.0f};
constexpr StripArt kBottomArt{true, 1.0f};
constexpr StripArt kSideArt{false, -1.0f};

float Along(const StripArt& art, vec2 p)
{
    return art.alongX ? p.x : p.y;
}

float Out(const StripArt& art, vec2 p)
{
    return art.outSign * (art.alongX ? p.y : p.x);
}

float BendSkew(int8_t bend)
{
    const float degrees = std::clamp(float(bend), -kMaxBendDegrees, kMaxBendDegrees);
    return std::tan(degrees * kDegreesToRadians);
}

// Polygon of sprite coordinates covering [from, to] along the art and all of it across.
ConvexPolygon AlongBand(const StripArt& art, float from, float to)
{
    if (art.alongX)
    {
        return {{from, -kUnbounded}, {to, -kUnbounded}, {to, kUnbounded}, {from, kUnbounded}};
    }
    return {{-kUnbounded, from}, {kUnbounded, from}, {kUnbounded, to}, {-kUnbounded, to}};
}

const ConvexPolygon kWholeFrame = {{-kUnbounded, -kUnbounded},
                                   {kUnbounded, -kUnbounded},
                                   {kUnbounded, kUnbounded},
                                   {-kUnbounded, kUnbounded}};

struct Queue
{
    qo_render_scene& render;
    qoSpriteBuffer& buffer;
    uint32_t layer;
};

// A strip along a side: the art's [from, from + 48] stretched over the side's length, its ends skewed by
// the side's bends.
void QueueStrip(const Queue& q, uint32_t subLayer, const Sprite& sprite, uint32_t frame, uint32_t palette,
                const StripArt& art, float from, const SideLine& line, float skew0, float skew1)
{
    const SpriteFrame* source = sprite.GetFrame(frame, palette);
    if (source == nullptr)
    {
        return;
    }
    const float stretch = line.length / kTile;
    QueueSpriteRegion(q.render, q.layer, subLayer, sprite, *source, q.buffer, 0xFFFFFFFF,
                      AlongBand(art, from, from + kTile),
                      [&](vec2 p)
                      {
                          const float a = Along(art, p) - from;
                          const float o = Out(art, p);
                          const float w = a / kTile;
                          const float shift = a * stretch + o * ((1.0f - w) * skew0 + w * skew1);
                          return vec2{line.start.x + line.along.x * shift + line.out.x * o,
                                      line.start.y + line.along.y * shift + line.out.y * o};
                      });
}

// A cap beyond one end of a side: the whole frame, turned with the side.
void QueueCap(const Queue& q, uint32_t subLayer, const Sprite& sprite, uint32_t frame, uint32_t palette,
              const StripArt& art, const SideLine& line, bool secondEnd)
{
    const SpriteFrame* source = sprite.GetFrame(frame, palette);
    if (source == nullptr)
    {
        return;
    }
    const vec2 end =
        secondEnd ? vec2{line.start.x + line.along.x * line.length, line.start.y + line.along.y * line.length}
                  : line.start;
    QueueSpriteRegion(
        q.render, q.layer, subLayer, sprite, *source, q.buffer, 0xFFFFFFFF, kWholeFrame,
        [&](vec2 p)
        {
            const float a = Along(art, p);
            const float o = Out(art, p);
            return vec2{end.x + line.along.x * a + line.out.x * o, end.y + line.along.y * a + line.out.y * o};
        });
}

// Where tile (x, y) lies and which picture it shows.
struct TilePlace
{
    int32_t x, y;
    float ox, oy; // world position of its top-left corner
    uint32_t variant;
};

// The body: the shape's polygon cut from the quarter of the 2 x 2-tile picture this tile shows.
void QueueTileBody(const Queue& q, const Sprite& sprite, const TileCell& cell, const TilePlace& at)
{
    const SpriteFrame* frame = sprite.GetFrame(at.variant % kBodyFrames, cell.SpritePalette());
    if (frame == nullptr)
    {
        return;
    }
    const float qx = float(PositiveMod(at.x, 2)) * kTile;
    const float qy = float(PositiveMod(at.y, 2)) * kTile;
    ConvexPolygon body;
    for (const auto& corner : TileShapeOf(cell.Shape()).corners)
    {
        body.Add({qx + corner[0] * kTile, qy + corner[1] * kTile});
    }
    QueueSpriteRegion(q.render, q.layer, kTileSubLayer, sprite, *frame, q.buffer, 0xFFFFFFFF, body,
                      [&](vec2 p) {
                          return vec2{p.x - qx + at.ox, p.y - qy + at.oy};
                      });
}

// A strip along every side with an edge or collision bit, and a cap past every open end.
void QueueTileEdges(const Queue& q, const Sprite& sprite, const TileCell& cell, const TilePlace& at)
{
    const TileShape& shape = TileShapeOf(cell.Shape());
    const uint32_t palette = cell.SpritePalette();
    for (int side = kSideTop; side <= kSideRight; ++side)
    {
        SideLine line;
        if (!(cell.EdgeBit(side) || cell.CollisionBit(side)) || !SideOf(shape, side, at.ox, at.oy, line))
        {
            continue;
        }
        const bool horizontal = side == kSideTop || side == kSideBottom;
        const StripArt& art = side == kSideTop ? kTopArt : side == kSideBottom ? kBottomArt : kSideArt;
        const uint32_t frame = side == kSideTop      ? kTopStripFrame + at.variant % 5
                               : side == kSideBottom ? kBottomStripFrame + at.variant % 5
                                                     : kSideStripFrame + at.variant % 3;
        const float half = StripPictureStart(frame) + float(PositiveMod(horizontal ? at.x : at.y, 2)) * kTile;
        QueueStrip(q, kEdgeCapSubLayer, sprite, frame, palette, art, half, line, BendSkew(cell.Bend(side, 0)),
                   BendSkew(cell.Bend(side, 1)));
        for (int end = 0; end < 2; ++end)
        {
            if (cell.EndBit(side, end))
            {
                QueueCap(q, kEdgeCapSubLayer, sprite, end == 0 ? kFirstCapFrame : kSecondCapFrame, palette,
                         kSideArt, line, end == 1);
            }
        }
    }
}

// The filth of each side as a strip shaped like the side's edge, capped where it does not continue.
void QueueTileFilth(const Queue& q,
                    const std::array<const Sprite*, SceneDrawing::kFilthEntries>& filthSprites,
                    const TileCell& cell, const FilthEntry& filth, const TilePlace& at)
{
    const TileShape& shape = TileShapeOf(cell.Shape());
    const uint32_t h = HashInt(uint32_t(at.x), uint32_t(at.y), 0xB162AEBAu);
    for (int side = kSideTop; side <= kSideRight; ++side)
    {
        SideLine line;
        const Sprite* sprite = filthSprites[filth.Side(side)];
        if (sprite == nullptr || !SideOf(shape, side, at.ox, at.oy, line))
        {
            continue;
        }
        // Where the filth runs on into a neighbour's it bends toward it, which the edge need not do when
        // the neighbour is of another tile set; elsewhere it follows the edge.
        const auto bend = [&](int end)
        { return BendSkew(filth.Joined(side, end) ? filth.Bend(side, end) : cell.Bend(side, end)); };
        QueueStrip(q, kFilthSubLayer, *sprite, h % 5 + 1, 0, kTopArt, 0.0f, line, bend(0), bend(1));
        for (int end = 0; end < 2; ++end)
        {
            if (!filth.Joined(side, end))
            {
                QueueCap(q, kFilthSubLayer, *sprite, end == 0 ? kFilthFirstCapFrame : kFilthSecondCapFrame, 0,
                         kTopArt, line, end == 1);
            }
        }
    }
}
} // namespace

void SceneDrawing::DrawTiles(uint32_t first, uint32_t last, bool showMissing)
{
    qo_render_scene* render = scene_.RenderScene();
    if (render == nullptr || scene_.Segments() == nullptr)
    {
        return;
    }
    // Layers come from the scripts: only those the render scene has are drawn.
    last = std::min(last, render->LayerCount() - 1);
    for (uint32_t layer = first; layer <= last; ++layer)
    {
        DrawLayerTiles(layer, showMissing);
    }
}

void SceneDrawing::DrawLayerTiles(uint32_t layer, bool showMissing)
{
    qo_render_scene& render = *scene_.RenderScene();
    SegmentManager& segments = *scene_.Segments();
    const camera view = scene_.get_camera();
    const bool near = view.zoom >= kNearZoom;
    const RenderLayer& record = render.Layer(layer);
    if (record.visible == 0 || (!near && layer != kMainLayer))
    {
        return;
    }
    // A layer whose parallax factor is no number (a scale of 0 on a backdrop layer) shows nothing.
    if (!(record.parallax > 0.0f) || !std::isfinite(record.parallax))
    {
        return;
    }
    // The view in tiles plus 6, through the layer's scale and the zoom. A scale of 0 or less (or none at
    // all) falls back to the parallax factor, and a scale above it cannot shrink the range below what
    // the layer really shows.
    const float scale = std::isfinite(record.scale) && record.scale > 0.0f
                            ? std::min(record.scale, record.parallax)
                            : record.parallax;
    const float zoom = std::max(kSmallestRangeZoom, view.zoom);
    const float reach = std::max(kSmallestRangeZoom, scale * zoom);
    const vec2 pixels = ViewPixels();
    const float halfWidth = (pixels.x / kTile + 6.0f) / reach * kTile * 0.5f;
    const float halfHeight = (pixels.y / kTile + 6.0f) / reach * kTile * 0.5f;
    const int32_t tx0 = FloorDiv(TruncateWorld(std::floor(view.x - halfWidth)), kTileSize);
    const int32_t tx1 = FloorDiv(TruncateWorld(std::floor(view.x + halfWidth)), kTileSize);
    const int32_t ty0 = FloorDiv(TruncateWorld(std::floor(view.y - halfHeight)), kTileSize);
    const int32_t ty1 = FloorDiv(TruncateWorld(std::floor(view.y + halfHeight)), kTileSize);
    const int32_t sx0 = FloorDiv(tx0, kSegmentTiles) - 4;
    const int32_t sx1 = FloorDiv(tx1, kSegmentTiles) + 4;
    const int32_t sy0 = FloorDiv(ty0, kSegmentTiles) - 4;
    const int32_t sy1 = FloorDiv(ty1, kSegmentTiles) + 4;
    for (int32_t sy = sy0; sy <= sy1; ++sy)
    {
        for (int32_t sx = sx0; sx <= sx1; ++sx)
        {
            if (const SegmentData* segment = segments.FindSegment(sx, sy))
            {
                DrawSegmentTiles(*segment, layer, tx0, ty0, tx1, ty1, showMissing);
                continue;
            }
            if (near)
            {
                continue;
            }
            // Far out, a segment that is not streamed in but has something stored shows as a box.
            const LevelSegment* block =
                segments.Store().FindLevelBlock(FloorDiv(sx, kBlockSegments), FloorDiv(sy, kBlockSegments));
            if (block != nullptr && block->Slot(BlockSlotOf(sx, sy)))
            {
                const float x = float(sx) * float(kSegmentWorldSize);
                const float y = float(sy) * float(kSegmentWorldSize);
                render.DrawRectangle(kMainLayer, kTileSubLayer, x, y, x + float(kSegmentWorldSize),
                                     y + float(kSegmentWorldSize), 0.0f, kUnloadedSegmentColour);
            }
        }
    }
}

void SceneDrawing::DrawSegmentTiles(const SegmentData& segment, uint32_t layer, int32_t tx0, int32_t ty0,
                                    int32_t tx1, int32_t ty1, bool showMissing)
{
    if (!segment.HasLayer(layer))
    {
        return;
    }
    qo_render_scene& render = *scene_.RenderScene();
    const camera view = scene_.get_camera();
    const bool near = view.zoom >= kNearZoom;
    const bool filthy = near && layer == kMainLayer && segment.HasFilth() && tileBuffer_ != nullptr;
    std::array<const Sprite*, kFilthEntries> filthSprites{};
    for (uint32_t value = 0; filthy && value < kFilthEntries; ++value)
    {
        filthSprites[value] = Drawable(FilthSprite(value));
    }
    const int32_t baseX = segment.X() * kSegmentTiles;
    const int32_t baseY = segment.Y() * kSegmentTiles;
    const int32_t x0 = std::max(tx0, baseX);
    const int32_t x1 = std::min(tx1, baseX + kSegmentTiles - 1);
    const int32_t y0 = std::max(ty0, baseY);
    const int32_t y1 = std::min(ty1, baseY + kSegmentTiles - 1);
    for (int32_t y = y0; y <= y1; ++y)
    {
        for (int32_t x = x0; x <= x1; ++x)
        {
            const TileCell cell = segment.Cell(layer, x - baseX, y - baseY);
            if (!cell.Solid())
            {
                continue;
            }
            const TilePlace at{x, y, float(x) * kTile, float(y) * kTile, TileVariant(x, y, layer, view.zoom)};
            const Sprite* sprite = Drawable(TileSprite(cell.SpriteSet(), cell.SpriteTile()));
            if (sprite != nullptr && tileBuffer_ != nullptr)
            {
                const Queue q{render, *tileBuffer_, layer};
                QueueTileBody(q, *sprite, cell, at);
                if (near)
                {
                    QueueTileEdges(q, *sprite, cell, at);
                }
            }
            else if (showMissing)
            {
                render.DrawRectangle(layer, kTileSubLayer, at.ox, at.oy, at.ox + kTile, at.oy + kTile, 0.0f,
                                     kMissingTileColour);
            }
            if (filthy)
            {
                QueueTileFilth(Queue{render, *tileBuffer_, layer}, filthSprites, cell,
                               segment.Filth(x - baseX, y - baseY), at);
            }
        }
    }
}
