#include "world/filth/filth_joins.h"

#include "world/segments/grid_maths.h"
#include "world/segments/segment_manager.h"
#include "world/tiles/tile_access.h"
#include "world/tiles/tile_edges.h"
#include "world/tiles/tile_shapes.h"

namespace
{
struct Point
{
    float x, y;
    bool operator==(const Point&) const = default;
};

// An end of a side in tile units of the whole grid. Corners are halves and wholes, so ends that meet
// compare equal exactly.
Point EndOf(const TileCell& cell, int32_t x, int32_t y, int side, int end)
{
    const float* corner = TileShapeOf(cell.Shape()).corners[kTileSideEnds[side][end]];
    return {float(x) + corner[0], float(y) + corner[1]};
}

bool HasLength(const TileCell& cell, int side)
{
    const TileShape& shape = TileShapeOf(cell.Shape());
    const float* a = shape.corners[kTileSideEnds[side][0]];
    const float* b = shape.corners[kTileSideEnds[side][1]];
    return a[0] != b[0] || a[1] != b[1];
}

FilthEntry FilthAt(SegmentManager& segments, int32_t x, int32_t y)
{
    const SegmentData* segment = segments.FindLayerData(x, y, kMainLayer);
    return segment != nullptr ? segment->Filth(PositiveMod(x, kSegmentTiles), PositiveMod(y, kSegmentTiles))
                              : FilthEntry{};
}

// In the units and signs of the tile cell's bend bytes: half the turn, the left side's negated.
int BendToward(int side, int sideAngle, int endAngle)
{
    const int bend = WrapDegrees(endAngle - sideAngle) / 2;
    return side == kSideLeft ? -bend : bend;
}

// The join data of tile (x, y) as its neighbours' filth gives it now. Joins are found where the ends of
// two sides meet rather than through angle windows per side: the top side needs no second set of windows
// of its own, and any pair of shapes in the table joins as it lies.
FilthEntry JoinedEntry(SegmentManager& segments, int32_t x, int32_t y, FilthEntry entry)
{
    const TileCell cell = GetTile(segments, x, y, kMainLayer);
    entry.bytes[11] = 0;
    for (int side = kSideTop; side <= kSideRight; ++side)
    {
        const uint8_t value = entry.Side(side);
        const bool filthy = value != 0 && cell.Solid() && HasLength(cell, side);
        for (int end = 0; end < 2; ++end)
        {
            entry.SetJoin(side, end, false, 0);
            if (!filthy)
            {
                continue;
            }
            // A side that goes on past this end starts (or stops) where this one stops (or starts); every
            // tile touching the end lies next to this one.
            const Point at = EndOf(cell, x, y, side, end);
            bool joined = false;
            for (int32_t nx = x - 1; nx <= x + 1 && !joined; ++nx)
            {
                for (int32_t ny = y - 1; ny <= y + 1 && !joined; ++ny)
                {
                    if (nx == x && ny == y)
                        continue;
                    const TileCell next = GetTile(segments, nx, ny, kMainLayer);
                    if (!next.Solid() || !HasLength(next, side) ||
                        FilthAt(segments, nx, ny).Side(side) != value ||
                        !(EndOf(next, nx, ny, side, 1 - end) == at))
                        continue;
                    joined = true;
                    entry.SetJoin(side, end, true,
                                  BendToward(side, TileSideAngle(cell, side), TileSideAngle(next, side)));
                }
            }
        }
    }
    return entry;
}
} // namespace

void UpdateTileEdges3x3(SegmentManager& segments, int32_t x, int32_t y)
{
    for (int32_t cx = x - 1; cx <= x + 1; ++cx)
    {
        for (int32_t cy = y - 1; cy <= y + 1; ++cy)
        {
            SegmentData* segment = segments.FindLayerData(cx, cy, kMainLayer);
            if (segment == nullptr || !segment->HasFilth())
            {
                continue;
            }
            const int32_t lx = PositiveMod(cx, kSegmentTiles);
            const int32_t ly = PositiveMod(cy, kSegmentTiles);
            const FilthEntry entry = segment->Filth(lx, ly);
            const FilthEntry joined = JoinedEntry(segments, cx, cy, entry);
            if (!(joined == entry))
            {
                segment->SetFilth(lx, ly, joined);
            }
        }
    }
}

void UpdateFilthJoinsAtBorders(SegmentManager& segments, const SegmentData& segment)
{
    struct Border
    {
        int32_t dx, dy;
    };
    constexpr Border kBorders[] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};
    const int32_t last = kSegmentTiles - 1;
    for (const Border& border : kBorders)
    {
        const SegmentData* next = segments.FindSegment(segment.X() + border.dx, segment.Y() + border.dy);
        if (next == nullptr || (!segment.HasFilth() && !next->HasFilth()))
        {
            continue;
        }
        for (int32_t i = 0; i < kSegmentTiles; ++i)
        {
            // The border tile inside this segment and the one facing it across the border.
            const int32_t x = border.dx == 0 ? i : (border.dx < 0 ? 0 : last);
            const int32_t y = border.dy == 0 ? i : (border.dy < 0 ? 0 : last);
            const int32_t nx = border.dx == 0 ? i : last - x;
            const int32_t ny = border.dy == 0 ? i : last - y;
            if (segment.Filth(x, y).Sides() != 0 || next->Filth(nx, ny).Sides() != 0)
            {
                UpdateTileEdges3x3(segments, segment.X() * kSegmentTiles + x,
                                   segment.Y() * kSegmentTiles + y);
            }
        }
    }
}
