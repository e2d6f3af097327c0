/*
 * Box sweeps built from line probes. A horizontal sweep fires 17 probes spread over the box height
 * toward its right or left edge, and a vertical sweep fires 7 spread over the width toward the
 * ground or roof. Samples gathers every hit: the result angle is the truncated mean of all hit
 * angles, and type is the rounded angle of the hit nearest the box's middle. Horizontal sweeps
 * keep the nearest surface over all probes, while vertical sweeps take their position from the
 * middle-most hit alone.
 */
#include "world/tile_queries/tile_query.h"

#include "core/maths.h"

#include <algorithm>
#include <cmath>

namespace
{
struct Box
{
    float xmin, ymin, xmax, ymax;
};

// A box of no width or height still gets a sliver, so that every probe has a range to walk.
Box Normalise(float x1, float y1, float x2, float y2)
{
    constexpr float kSliver = 0.0001f;
    Box box{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
    // Example: corners x 10 and 10 give xmin 10 and xmax 10.0001.
    if (box.xmax <= box.xmin + kSliver)
        box.xmax = box.xmin + kSliver;
    if (box.ymax <= box.ymin + kSliver)
        box.ymax = box.ymin + kSliver;
    return box;
}

// The hit samples of one sweep: their count and angle sum, and the sample nearest the box's middle.
struct Samples
{
    int count = 0;
    float sum = 0.0f;
    float decisive = 0.0f;
    // Set to twice the given width; the comparison is strict, so on equal distances the earlier
    // sample stays decisive.
    float bestDistance;

    explicit Samples(float width) : bestDistance(2.0f * width) {}

    // True when the sample becomes the decisive one.
    bool Add(float angle, float distance)
    {
        ++count;
        sum += angle;
        if (distance < bestDistance)
        {
            bestDistance = distance;
            decisive = angle;
            return true;
        }
        return false;
    }

    void Finish(tile_collision& result) const
    {
        // With no hits the result keeps its defaults: is_solid false, angle and type 0.
        if (count == 0)
            return;
        result.is_solid = true;
        // The mean truncates toward zero: hits of 10 and 15 degrees give 12, while type rounds the
        // decisive angle.
        result.angle = int32_t(sum / float(count));
        result.type = int32_t(Round(decisive));
    }
};
} // namespace

tile_collision TileQuery::SweepHorizontal(float x1, float y1, float x2, float y2, bool right) const
{
    const Box box = Normalise(x1, y1, x2, y2);
    tile_collision result;
    // Until a probe hits, the reported position is the box's leading edge.
    result.outside_x = right ? box.xmax : box.xmin;
    Samples samples(box.xmax - box.xmin);
    const float middle = (box.ymin + box.ymax) / 2.0f;
    for (int i = 0; i <= 16; ++i)
    {
        // The front bulges: samples near the middle reach furthest.
        const float t = float(i) * 0.0625f;
        const float y = (1.0f - t) * box.ymin + t * box.ymax;
        // Example: bulge_ 0.5 and a box from y 0 to 32 give middle 16; the top sample at y 0 gets
        // bulge 8, so its probe stops 8 short of the edge, and the middle sample reaches the full
        // edge.
        const float bulge = bulge_ * std::fabs(y - middle);
        const ProbeHit hit =
            right ? ProbeRight(box.xmin, box.xmax - bulge, y) : ProbeLeft(box.xmax, box.xmin + bulge, y);
        if (!hit.hit)
            continue;
        // The bulge is added back so that every candidate is measured against the box edge, and
        // min or max keeps the wall nearest the box.
        result.outside_x = right ? std::min(result.outside_x, hit.position + bulge)
                                 : std::max(result.outside_x, hit.position - bulge);
        samples.Add(hit.angle, std::fabs(y - middle));
    }
    samples.Finish(result);
    return result;
}

tile_collision TileQuery::SweepVertical(float x1, float y1, float x2, float y2, bool ground) const
{
    const Box box = Normalise(x1, y1, x2, y2);
    tile_collision result;
    Samples samples(box.xmax - box.xmin);
    const float middle = (box.xmin + box.xmax) / 2.0f;
    // Samples run from i = 0 to 6, so both box corners are probed.
    for (int i = 0; i <= 6; ++i)
    {
        const float t = float(i) / 6.0f;
        const float x = (1.0f - t) * box.xmin + t * box.xmax;
        // Ground probes walk downward from ymin, roof probes upward from ymax.
        const ProbeHit hit = ground ? ProbeGround(box.ymin, box.ymax, x) : ProbeRoof(box.ymax, box.ymin, x);
        if (!hit.hit)
            continue;
        if (samples.Add(hit.angle, std::fabs(x - middle)))
        {
            // The surface carried along its slope to the middle of the box.
            result.outside_y = hit.position - std::tan(hit.angle * kDegreesToRadians) * (x - middle);
        }
    }
    samples.Finish(result);
    return result;
}

tile_collision TileQuery::CollisionRight(float x1, float y1, float x2, float y2) const
{
    return SweepHorizontal(x1, y1, x2, y2, true);
}

tile_collision TileQuery::CollisionLeft(float x1, float y1, float x2, float y2) const
{
    return SweepHorizontal(x1, y1, x2, y2, false);
}

tile_collision TileQuery::CollisionGround(float x1, float y1, float x2, float y2) const
{
    return SweepVertical(x1, y1, x2, y2, true);
}

tile_collision TileQuery::CollisionRoof(float x1, float y1, float x2, float y2) const
{
    return SweepVertical(x1, y1, x2, y2, false);
}
