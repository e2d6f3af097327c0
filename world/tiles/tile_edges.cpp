/*
 * Works out each tile side's edge bit and collision bit, and the open flag and bend at each of the
 * side's two ends, from the tile's shape angle and its neighbours. UpdateTileEdges runs three
 * passes in a fixed order. First it sets the four sides of the changed tile against the cells
 * across them. Next it sets each neighbour's facing side against the updated tile. Last,
 * EdgeSideJoins recomputes the end joins of every side in the surrounding 3×3 block, reading the
 * bits the earlier passes stored. All reads and writes go through TileGrid, so a subclass's Store
 * rules apply to every cell written.
 */
#include "world/tiles/tile_edges.h"

#include "world/tiles/tile_access.h"
#include "world/tiles/tile_shapes.h"

namespace
{
int AngleOf(const TileCell& cell)
{
    return TileShapeOf(cell.Shape()).angle;
}

int HalfOf(const TileCell& cell)
{
    return int(TileShapeOf(cell.Shape()).half);
}

bool Joins(const TileCell& tile, const TileCell& other)
{
    // SpriteData packs sprite set, palette and sprite tile, so two tiles join only when solid and
    // drawn with identical sprite bytes.
    return other.Solid() && other.SpriteData() == tile.SpriteData();
}

bool Within(int value, int low, int high)
{
    return value >= low && value <= high;
}

// The angle of a tile's surface on each side: its shape's angle where the shape slopes that side, else the
// side's own direction.
int LeftAngle(const TileCell& cell)
{
    const int a = AngleOf(cell);
    // Example: shape angle 45 gives left -90, right 45 and bottom 180, since only the right side
    // slopes.
    return a < 0 ? a : -90;
}
int RightAngle(const TileCell& cell)
{
    const int a = AngleOf(cell);
    return a >= 1 ? a : 90;
}
int BottomAngle(const TileCell& cell)
{
    const int a = AngleOf(cell);
    return (a < -90 || a > 90) ? a : 180;
}
// The top side is worked as the bottom side mirrored upside down: a floor angle t becomes the ceiling
// angle 180 - t (26 <-> 154, -26 <-> -154, 45 <-> 135, flat 0 <-> 180), and the rows above and below
// swap. Mirroring keeps the half flags and the two-tile slopes' reach, so floors join exactly as ceilings
// do and the stored bends stay stable.
int MirroredTopAngle(const TileCell& cell)
{
    const int a = AngleOf(cell);
    return WrapDegrees(180 - (Within(a, -89, 89) ? a : 0));
}

struct Ends
{
    // Ends start open at the side's own angle; Close marks one end as joined and records the
    // neighbour's angle, and a later Close on the same end replaces an earlier one.
    bool open[2] = {true, true};
    int angle[2] = {0, 0};
    void Close(int end, int degrees)
    {
        open[end] = false;
        angle[end] = degrees;
    }
};

void WriteEnds(TileCell& cell, int side, const Ends& ends, int bend0, int bend1)
{
    // An open end stores bit 1; its bend is stored as a signed byte.
    cell.SetEnd(side, 0, ends.open[0], bend0);
    cell.SetEnd(side, 1, ends.open[1], bend1);
}

// The six tiles a side's upper and lower ends can join: rows `up` and `down` in the tile's column and
// the two beside it.
struct Column
{
    // The six neighbours and their join flags are read once here, so each rule below reuses them.
    Column(TileGrid& m, const TileCell& t, int32_t x, int32_t up, int32_t down, uint32_t layer)
        : u(m.Get(x, up, layer)), d(m.Get(x, down, layer)), ul(m.Get(x - 1, up, layer)),
          dl(m.Get(x - 1, down, layer)), ur(m.Get(x + 1, up, layer)), dr(m.Get(x + 1, down, layer)),
          jU(Joins(t, u)), jD(Joins(t, d)), jUL(Joins(t, ul)), jDL(Joins(t, dl)), jUR(Joins(t, ur)),
          jDR(Joins(t, dr))
    {
    }
    TileCell u, d, ul, dl, ur, dr;
    bool jU, jD, jUL, jDL, jUR, jDR;
};

// The left side: its ends are the upper and the lower end.
Ends LeftJoins(TileGrid& m, const TileCell& t, int32_t x, int32_t y, uint32_t layer, int a)
{
    const int h = HalfOf(t);
    // The two-tile slopes at -64 and -116 with half flag 0 look two rows out on the side where
    // their other half lies.
    const int32_t up = y - ((a == -64 && h == 0) ? 2 : 1);
    const int32_t down = y + ((a == -116 && h == 0) ? 2 : 1);
    const Column c(m, t, x, up, down, layer);
    const TileCell &u = c.u, &d = c.d, &ul = c.ul, &dl = c.dl, &ur = c.ur, &dr = c.dr;
    const bool jU = c.jU, jD = c.jD, jUL = c.jUL, jDL = c.jDL, jUR = c.jUR, jDR = c.jDR;
    Ends ends;
    ends.angle[0] = ends.angle[1] = a;
    // Reading order matters: the diagonal rules below run later and override any end closed here.
    if (jU && !jUL)
    {
        if (a > -90 && LeftAngle(u) == -116)
            ends.Close(0, -116);
        else if (a <= -90 && Within(LeftAngle(u), -90, -64))
            ends.Close(0, LeftAngle(u));
    }
    if (jUL && a <= -90 && LeftAngle(ul) == -116)
        ends.Close(0, -116);
    if (jDL && a >= -90 && LeftAngle(dl) == -64)
        ends.Close(1, -64);
    if (jD && !jDL)
    {
        if (a >= -90 && Within(LeftAngle(d), -116, -90))
            ends.Close(1, LeftAngle(d));
        else if (a < -90 && LeftAngle(d) == -64)
            ends.Close(1, -64);
    }
    if (jUR && a >= -89 && !jU && Within(LeftAngle(ur), -90, -64))
        ends.Close(0, LeftAngle(ur));
    if (jDR && a < -90 && !jD && Within(LeftAngle(dr), -116, -90))
        ends.Close(1, LeftAngle(dr));
    // Two-tile slopes end by closing the end chosen by their half flag at their own angle, so that
    // end's bend is 0, overriding any neighbour join made above.
    if (a == -64)
        h == 0 ? ends.Close(0, a) : ends.Close(1, -64);
    if (a == -116)
        h == 1 ? ends.Close(0, a) : ends.Close(1, -116);
    return ends;
}

// The right side: upper and lower end, the open side now on the right.
Ends RightJoins(TileGrid& m, const TileCell& t, int32_t x, int32_t y, uint32_t layer, int a)
{
    const int h = HalfOf(t);
    const int32_t up = y - ((a == 64 && h == 0) ? 2 : 1);
    const int32_t down = y + ((a == 116 && h == 0) ? 2 : 1);
    const Column c(m, t, x, up, down, layer);
    const TileCell &u = c.u, &d = c.d, &ul = c.ul, &dl = c.dl, &ur = c.ur, &dr = c.dr;
    const bool jU = c.jU, jD = c.jD, jUL = c.jUL, jDL = c.jDL, jUR = c.jUR, jDR = c.jDR;
    Ends ends;
    ends.angle[0] = ends.angle[1] = a;
    if (jU && !jUR)
    {
        if (a >= 90 && Within(RightAngle(u), 64, 90))
            ends.Close(0, RightAngle(u));
        else if (a < 90 && RightAngle(u) == 116)
            ends.Close(0, 116);
    }
    if (jUL && a < 90 && !jU && Within(RightAngle(ul), 64, 90))
        ends.Close(0, RightAngle(ul));
    // The else binds to this outer if, so the straight-below rule runs only when this diagonal
    // condition fails, not when it holds with an angle out of range.
    if (jDL && a > 90 && !jD)
    {
        if (Within(RightAngle(dl), 90, 116))
            ends.Close(1, RightAngle(dl));
    }
    else if (jD && !jDR)
    {
        if (a <= 90 && Within(RightAngle(d), 90, 116))
            ends.Close(1, RightAngle(d));
        else if (a > 90 && Within(RightAngle(d), 64, 89))
            ends.Close(1, RightAngle(d));
    }
    if (jUR && a >= 90 && RightAngle(ur) == 116)
        ends.Close(0, 116);
    if (jDR && a <= 90 && RightAngle(dr) == 64)
        ends.Close(1, 64);
    if (a == 64)
        h == 0 ? ends.Close(0, a) : ends.Close(1, 64);
    if (a == 116)
        h == 1 ? ends.Close(0, a) : ends.Close(1, 116);
    return ends;
}

// The bottom side, or the top side mirrored (see MirroredTopAngle): first end left, second end right.
// `inner` is the row on the tile's own side of the surface, `outer` the row beyond it.
template <typename SideAngle>
Ends HorizontalJoins(TileGrid& m, const TileCell& t, int32_t x, int32_t y, uint32_t layer, int a,
                     int32_t inner, int32_t outer, SideAngle sideAngle)
{
    const int h = HalfOf(t);
    const int32_t left = x - ((a == -154 && h == 0) ? 2 : 1);
    // As with the vertical sides, the two-tile slopes at ±154 with half flag 0 reach two columns
    // out.
    const int32_t right = x + ((a == 154 && h == 0) ? 2 : 1);
    const TileCell l = m.Get(left, y, layer), r = m.Get(right, y, layer);
    const TileCell li = m.Get(left, inner, layer), lo = m.Get(left, outer, layer);
    const TileCell ri = m.Get(right, inner, layer), ro = m.Get(right, outer, layer);
    const bool jL = Joins(t, l), jR = Joins(t, r), jLI = Joins(t, li), jLO = Joins(t, lo);
    const bool jRI = Joins(t, ri), jRO = Joins(t, ro);
    // Ceiling angles here are flat 180 or those below -134 after mirroring.
    const bool ceiling = a == 180 || a < -134;
    Ends ends;
    ends.angle[0] = ends.angle[1] = a;
    if (jL && !jLO)
    {
        const int s = sideAngle(l);
        // A bend at the left end is accepted only between angles on opposite sides of the ceiling,
        // so a join across a flat-to-slope corner closes while unrelated floors stay open.
        if ((Within(a, -179, -91) && Within(s, 91, 179)) || (a >= 91 && (s >= 180 || s < -134)))
            ends.Close(0, s);
    }
    if (jLI && a < -90 && !jL && (sideAngle(li) >= 180 || sideAngle(li) < -134))
        ends.Close(0, sideAngle(li));
    if (jLO && a >= 91 && Within(sideAngle(lo), 135, 154))
        ends.Close(0, sideAngle(lo));
    if (jR && !jRO)
    {
        const int s = sideAngle(r);
        if ((Within(a, 135, 154) && Within(s, -154, -135)) || (ceiling && s >= 135))
            ends.Close(1, s);
    }
    if (jRI && Within(a, 135, 154) && !jR && sideAngle(ri) >= 135)
        ends.Close(1, sideAngle(ri));
    if (jRO && ceiling && Within(sideAngle(ro), -154, -135))
        ends.Close(1, sideAngle(ro));
    if (a == -154)
        h == 0 ? ends.Close(0, a) : ends.Close(1, -154);
    if (a == 154)
        h == 1 ? ends.Close(0, a) : ends.Close(1, 154);
    return ends;
}

bool TouchesSide(const TileCell& cell, int side)
{
    // A side with neither bit set has no surface, so EdgeSideJoins leaves it untouched.
    return cell.EdgeBit(side) || cell.CollisionBit(side);
}

TileCell Across(TileGrid& m, int32_t x, int32_t y, uint32_t layer, int side)
{
    switch (side)
    {
    case kSideTop:
        return m.Get(x, y - 1, layer);
    case kSideBottom:
        return m.Get(x, y + 1, layer);
    case kSideLeft:
        return m.Get(x - 1, y, layer);
    default:
        return m.Get(x + 1, y, layer);
    }
}
} // namespace

TileCell EdgeSideFirstStage(TileCell tile, const TileCell& neighbour, int side, bool edge)
{
    // v packs both bits: bit 0 is the edge bit and bit 3 the collision bit, so 9 sets both, 1 sets
    // only the edge and 0 clears both.
    int v = edge ? 1 : 0;
    if (tile.SpriteData() == neighbour.SpriteData())
    {
        v = 0;
    }
    const int a = AngleOf(tile);
    const int h = HalfOf(tile);
    if (tile.Solid())
    {
        const int n = AngleOf(neighbour);
        // A solid tile's side is uncovered when the neighbour is not solid or the neighbour's
        // shape slopes away from the shared side; for example, a solid tile under an empty cell
        // gets v = 9 on its top.
        bool uncovered = !neighbour.Solid();
        switch (side)
        {
        case kSideTop:
            uncovered = uncovered || n < -90 || n >= 91;
            break;
        case kSideBottom:
            uncovered = uncovered || (Within(n, -89, 89) && n != 0);
            break;
        case kSideLeft:
            uncovered = uncovered || n >= 1;
            break;
        default:
            uncovered = uncovered || n < 0;
            break;
        }
        if (uncovered)
        {
            v = 9;
        }
    }
    bool exposes = false;
    bool hides = false;
    // exposes marks shapes whose own slope faces out on this side; hides marks slopes that cut
    // this side away, as with angle 64 on the top.
    switch (side)
    {
    case kSideTop:
        exposes = Within(a, -45, 45) && a != 0;
        hides = a == 64 || a == -64 || (h == 1 && (a == 116 || a == -116));
        break;
    case kSideBottom:
        exposes = a < -134 || a >= 135;
        hides = a == 116 || a == -116 || (h == 1 && (a == 64 || a == -64));
        break;
    case kSideLeft:
        exposes = Within(a, -134, -46);
        hides = a == -26 || a == -45 || a == -135 || a == -154 || (h == 1 && (a == 26 || a == 154));
        break;
    default:
        exposes = Within(a, 46, 134);
        hides = a == 26 || a == 45 || a == 135 || a == 154 || (h == 1 && (a == -26 || a == -154));
        break;
    }
    if (exposes)
    {
        v = 9;
    }
    if (hides)
    {
        // hides is checked last, so it wins even over an uncovered or exposed side.
        v = 0;
    }
    tile.SetSideBits(side, (v & 1) != 0, (v >> 3 & 1) != 0);
    // End bits are cleared here and rebuilt by EdgeSideJoins, which must run after this stage.
    tile.ClearEndBits(side);
    return tile;
}

void EdgeSideJoins(TileGrid& m, int32_t x, int32_t y, uint32_t layer, int side)
{
    TileCell t = m.Get(x, y, layer);
    if (!TouchesSide(t, side))
    {
        return;
    }
    switch (side)
    {
    case kSideLeft:
    {
        const int a = LeftAngle(t);
        const Ends ends = LeftJoins(m, t, x, y, layer, a);
        // Left bends are negated: with a = -90 and the upper end closed at -64, the bend is
        // -(26)/2 = -13. Division truncates, so a 25-degree difference gives 12.
        WriteEnds(t, side, ends, -(ends.angle[0] - a) / 2, -(ends.angle[1] - a) / 2);
        break;
    }
    case kSideRight:
    {
        const int a = RightAngle(t);
        const Ends ends = RightJoins(m, t, x, y, layer, a);
        // Example: a = 90 with the upper end closed at 116 gives a bend of 13. Open ends keep
        // angle a, so their bend is 0.
        WriteEnds(t, side, ends, (ends.angle[0] - a) / 2, (ends.angle[1] - a) / 2);
        break;
    }
    case kSideBottom:
    {
        const int a = BottomAngle(t);
        const Ends ends = HorizontalJoins(m, t, x, y, layer, a, y - 1, y + 1, BottomAngle);
        // Wrapping comes before halving: a = 180 with an end at -154 differs by -334, which wraps
        // to 26 and gives a bend of 13.
        WriteEnds(t, side, ends, WrapDegrees(ends.angle[0] - a) / 2, WrapDegrees(ends.angle[1] - a) / 2);
        break;
    }
    default:
    {
        const int a = MirroredTopAngle(t);
        const Ends ends = HorizontalJoins(m, t, x, y, layer, a, y + 1, y - 1, MirroredTopAngle);
        // Mirrored back: the top bend is the mirrored one negated.
        WriteEnds(t, side, ends, -WrapDegrees(ends.angle[0] - a) / 2, -WrapDegrees(ends.angle[1] - a) / 2);
        break;
    }
    }
    // The cell is written back even when the ends did not change, and Store then reports no
    // change.
    m.Store(x, y, layer, t);
}

int WrapDegrees(int degrees)
{
    // The result lies in (-180, 180]: 190 becomes -170 and -180 becomes 180.
    while (degrees > 180)
    {
        degrees -= 360;
    }
    while (degrees <= -180)
    {
        degrees += 360;
    }
    return degrees;
}

int TileSideAngle(const TileCell& cell, int side)
{
    switch (side)
    {
    case kSideTop:
    {
        const int a = AngleOf(cell);
        // The top angle is not mirrored here: it is the shape angle when that lies within -89..89,
        // else 0.
        return Within(a, -89, 89) ? a : 0;
    }
    case kSideBottom:
        return BottomAngle(cell);
    case kSideLeft:
        return LeftAngle(cell);
    default:
        return RightAngle(cell);
    }
}

void UpdateTileEdges(TileGrid& m, int32_t x, int32_t y, uint32_t layer, bool edge)
{
    TileCell tile = m.Get(x, y, layer);
    for (int side = kSideTop; side <= kSideRight; ++side)
    {
        // Each side is compared with the cell across it, and the updated tile is carried through
        // all four sides before a single Store.
        tile = EdgeSideFirstStage(tile, Across(m, x, y, layer, side), side, edge);
    }
    m.Store(x, y, layer, tile);

    struct Facing
    {
        int32_t dx, dy;
        int side;
    };
    // Each entry names the neighbour's side that faces the updated tile; the tile above, for
    // example, has its bottom side updated.
    static constexpr Facing kFacing[] = {
        {0, -1, kSideBottom}, {0, 1, kSideTop}, {-1, 0, kSideRight}, {1, 0, kSideLeft}};
    for (const Facing& facing : kFacing)
    {
        const int32_t nx = x + facing.dx;
        const int32_t ny = y + facing.dy;
        const TileCell neighbour = m.Get(nx, ny, layer);
        // Neighbours are compared against the local updated tile, and their first stage gets the
        // inverse edge flag.
        m.Store(nx, ny, layer, EdgeSideFirstStage(neighbour, tile, facing.side, !edge));
    }

    // Every tile in the 3×3 block reads the centre tile in its join rules, so all nine are redone
    // after both first-stage passes.
    for (int32_t cx = x - 1; cx <= x + 1; ++cx)
    {
        for (int32_t cy = y - 1; cy <= y + 1; ++cy)
        {
            for (int side = kSideTop; side <= kSideRight; ++side)
            {
                EdgeSideJoins(m, cx, cy, layer, side);
            }
        }
    }
}
