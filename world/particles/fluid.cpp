/*
 * Runs the wind, a wrapping 48 x 32 grid of velocity and pressure that update steps and that
 * sampling and add_velocity read and stir. Each field keeps its current buffer at index 0 and work
 * buffers that steps write into and then swap back, so every stage reads the one before. Vorticity
 * also borrows pressure_[1] as scratch, which the later pressure push overwrites. The obstacle
 * mask is set from outside. It zeroes solid cells at the start of each update, blocks flow in
 * diffusion and advection, and steers friction away from walls. dt_ is stored by update and read
 * by every step it calls.
 */
#include "world/particles/fluid.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
// The cell (wrapped into `size`) that holds grid coordinate `value`, and how far past it the value lies.
// Floor, not truncation, so points left of or above the grid's origin land in the right cell.
void SplitCoordinate(float value, int size, int& cell, float& fraction)
{
    // Adding size keeps small negative values positive. For example, value -0.25 with size 48
    // gives 47.75, so the cell is 47 (the wrap of -1) and the fraction is 0.75.
    const float shifted = static_cast<float>(size) + value;
    // An infinite or NaN input, or a sum that overflows, lands on cell 0 with no fraction instead
    // of reaching the integer conversion.
    if (!std::isfinite(shifted))
    {
        cell = 0;
        fraction = 0.0f;
        return;
    }
    const float whole = std::floor(shifted);
    fraction = shifted - whole;
    // Below 1e9 the float fits an int, so the integer Wrap can do the work.
    if (std::fabs(whole) < 1e9f)
    {
        cell = qo_fluid::Wrap(static_cast<int>(whole), size);
        return;
    }
    // Larger magnitudes would overflow the int conversion, so the remainder is taken in double,
    // and the min keeps the cell below size after rounding.
    double wrapped = std::fmod(static_cast<double>(whole), static_cast<double>(size));
    if (wrapped < 0.0)
    {
        wrapped += size;
    }
    cell = std::min(static_cast<int>(wrapped), size - 1);
}
} // namespace

// Loads the tunables, then sizes every buffer before Reset fills them.
qo_fluid::qo_fluid()
{
    load();
    for (Field& field : vx_)
        field.assign(kCells, 0.0f);
    for (Field& field : vy_)
        field.assign(kCells, 0.0f);
    for (Field& field : pressure_)
        field.assign(kCells, 0.0f);
    obstacles_.assign(kCells, 0);
    traced_.resize(kCells);
    hasTrace_.assign(kCells, 0);
    accumulated_.assign(kCells, 0.0f);
    Reset();
}

void qo_fluid::Release()
{
    // The destructor is private, so dropping the last reference here is the only way the object is
    // freed.
    if (--refCount_ == 0)
    {
        delete this;
    }
}

void qo_fluid::Reset()
{
    for (Field& field : vx_)
        std::fill(field.begin(), field.end(), 0.0f);
    for (Field& field : vy_)
        std::fill(field.begin(), field.end(), 0.0f);
    // Only the current pressure starts at 1; the steps write the work buffer before reading it.
    std::fill(pressure_[0].begin(), pressure_[0].end(), 1.0f);
    std::fill(pressure_[1].begin(), pressure_[1].end(), 0.0f);
    std::fill(obstacles_.begin(), obstacles_.end(), 0);
}

// For example, (2.25, -0.5) gives column 2 with fraction 0.25 and row 31 with fraction 0.5, and
// the next row wraps to 0. The weights are 0.375, 0.125, 0.375 and 0.125, which sum to 1. The
// corners are ordered base, right, below, below-right.
qo_fluid::Corners qo_fluid::CornersAt(float gx, float gy)
{
    int ix = 0;
    int iy = 0;
    float fx = 0.0f;
    float fy = 0.0f;
    SplitCoordinate(gx, kWidth, ix, fx);
    SplitCoordinate(gy, kHeight, iy, fy);
    // Modulo wraps the far corner back to column 0 or row 0 when the base sits on the last column
    // or row.
    const int ix1 = (ix + 1) % kWidth;
    const int iy1 = (iy + 1) % kHeight;
    return {{kWidth * iy + ix, kWidth * iy + ix1, kWidth * iy1 + ix, kWidth * iy1 + ix1},
            {(1.0f - fx) * (1.0f - fy), fx * (1.0f - fy), (1.0f - fx) * fy, fx * fy}};
}

// Adds the weights of the solid corners, giving 0 when all are open and 1 when all are solid.
float qo_fluid::SampleObstacle(float gx, float gy) const
{
    const Corners corners = CornersAt(gx, gy);
    float solid = 0.0f;
    for (int j = 0; j < 4; ++j)
    {
        if (obstacles_[corners.index[j]] != 0)
            solid += corners.weight[j];
    }
    return solid;
}

qo_fluid::WindSample qo_fluid::SampleWind(float gx, float gy) const
{
    const Corners corners = CornersAt(gx, gy);
    WindSample sample;
    float weights = 0.0f;
    for (int j = 0; j < 4; ++j)
    {
        const int cell = corners.index[j];
        // Solid corners add to the solid fraction and are left out of the velocity average.
        if (obstacles_[cell] != 0)
        {
            sample.solid += corners.weight[j];
            continue;
        }
        weights += corners.weight[j];
        sample.vx += corners.weight[j] * vx_[0][cell];
        sample.vy += corners.weight[j] * vy_[0][cell];
    }
    // The open weights are renormalised, so a point half inside a wall still reads the full open
    // velocity. For example, open weights 0.25 and 0.25 with vx 2 and 4 give 1.5 / 0.5 = 3.
    if (weights < 1e-5f)
    {
        sample.vx = 0.0f;
        sample.vy = 0.0f;
    }
    else
    {
        sample.vx /= weights;
        sample.vy /= weights;
    }
    return sample;
}

float qo_fluid::SampleField(const Field& field, float gx, float gy) const
{
    const Corners corners = CornersAt(gx, gy);
    float sum = 0.0f;
    float weights = 0.0f;
    for (int j = 0; j < 4; ++j)
    {
        if (obstacles_[corners.index[j]] == 0)
        {
            weights += corners.weight[j];
            sum += corners.weight[j] * field[corners.index[j]];
        }
    }
    // Uses the same open-corner average as SampleWind, applied to any one field.
    return weights < 1e-5f ? 0.0f : sum / weights;
}

void qo_fluid::add_velocity(float x, float y, const vec2& velocity, float strength)
{
    // NaN fails every comparison and so stays out too.
    if (!(x >= static_cast<float>(window.left) && x <= static_cast<float>(window.right) &&
          y >= static_cast<float>(window.top) && y <= static_cast<float>(window.bottom)))
    {
        return;
    }
    // One bad vector would spread through the whole field within a few steps.
    if (!std::isfinite(velocity.x) || !std::isfinite(velocity.y))
    {
        return;
    }
    // A negative strength gives 0, which leaves the field unchanged.
    const float s = strength > 0.0f ? std::min(strength, 1.0f) : 0.0f;
    const Corners corners = CornersAt(x, y);
    for (int j = 0; j < 4; ++j)
    {
        const int cell = corners.index[j];
        // Each corner blends toward the new velocity by its share. For example, strength 0.5 at
        // fraction (0.5, 0) gives w 0.25 on the two row corners, so each keeps three quarters of
        // its old value.
        const float w = s * corners.weight[j];
        vx_[0][cell] = (1.0f - w) * vx_[0][cell] + w * velocity.x;
        vy_[0][cell] = (1.0f - w) * vy_[0][cell] + w * velocity.y;
    }
}

void qo_fluid::update(float dt)
{
    // Runs first so that no stage reads velocity or pressure left in a solid cell.
    ClearObstacles();
    dt_ = dt;
    const FluidTunables& t = tunables;
    // The coefficient is split evenly over the passes. Each pass writes [1] from [0] and swaps it
    // back to current.
    if (t.velocity_diffusion > 0.1f && iterations > 0)
    {
        for (int i = 0; i < iterations; ++i)
        {
            Diffuse(vx_[0], vx_[1], t.velocity_diffusion / static_cast<float>(iterations));
            std::swap(vx_[0], vx_[1]);
            Diffuse(vy_[0], vy_[1], t.velocity_diffusion / static_cast<float>(iterations));
            std::swap(vy_[0], vy_[1]);
        }
    }
    if (t.pressure_diffusion > 0.1f && iterations > 0)
    {
        for (int i = 0; i < iterations; ++i)
        {
            Diffuse(pressure_[0], pressure_[1], t.pressure_diffusion / static_cast<float>(iterations));
            std::swap(pressure_[0], pressure_[1]);
        }
    }
    if (t.vorticity > 1e-5f)
        Vorticity(t.vorticity);
    if (t.pressure_accelleration > 1e-5f && !paused)
        PressureAcceleration(t.pressure_accelleration);
    if (t.velocity_friction_a > 1e-5f || t.velocity_friction_b > 1e-5f || t.velocity_friction_c > 1e-5f)
        Friction(t.velocity_friction_a, t.velocity_friction_b, t.velocity_friction_c);

    // The advection scale is 0.48 per unit of coefficient, so the default 50 traces each cell by
    // 24 times dt times its velocity.
    const float s = static_cast<float>(kWidth) * 0.01f;
    if (!paused)
    {
        // Pushes into [1], then pulls into [2]. Both components trace with the velocities still in
        // [0], so neither swap happens until both are advected.
        Push(vx_[0], vx_[1], s * t.velocity_advection);
        Push(vy_[0], vy_[1], s * t.velocity_advection);
        Pull(vx_[1], vx_[2], s * t.velocity_advection);
        Pull(vy_[1], vy_[2], s * t.velocity_advection);
        std::swap(vx_[0], vx_[2]);
        std::swap(vy_[0], vy_[2]);
    }
    // Pressure moves even when paused, traced with whichever velocity is now current.
    Push(pressure_[0], pressure_[1], s * t.pressure_advection);
    std::swap(pressure_[0], pressure_[1]);
    NormalisedPull(pressure_[0], pressure_[1], s * t.pressure_advection);
    std::swap(pressure_[0], pressure_[1]);
}

void qo_fluid::ClearObstacles()
{
    // Zeroes every buffer at each solid cell, the work buffers included.
    for (int cell = 0; cell < kCells; ++cell)
    {
        if (obstacles_[cell] == 0)
            continue;
        for (Field& field : vx_)
            field[cell] = 0.0f;
        for (Field& field : vy_)
            field[cell] = 0.0f;
        for (Field& field : pressure_)
            field[cell] = 0.0f;
    }
}

void qo_fluid::Diffuse(const Field& source, Field& destination, float coefficient) const
{
    // The explicit step is stable only up to a quarter; beyond it the field oscillates, grows without
    // bound and ends in infinities and NaN.
    const float step = dt_ * coefficient;
    // For example, dt 0.5 with coefficient 1 gives a step of 0.5, which is clamped to 0.25. A zero
    // or negative step copies the field unchanged.
    const float k = step > 0.0f ? std::min(step, 0.25f) : 0.0f;
    for (int x = 0; x < kWidth; ++x)
    {
        for (int y = 0; y < kHeight; ++y)
        {
            const int cell = kWidth * y + x;
            const float v = source[cell];
            float neighbours = 0.0f;
            const int around[4] = {Index(x - 1, y), Index(x + 1, y), Index(x, y - 1), Index(x, y + 1)};
            for (int n : around)
                neighbours += obstacles_[n] != 0 ? v : source[n];
            destination[cell] = v + k * (neighbours - 4.0f * v);
        }
    }
}

float qo_fluid::Curl(int x, int y) const
{
    // Central differences over wrapped neighbours, in grid units.
    return (vx_[0][Index(x, y + 1)] - vx_[0][Index(x, y - 1)]) * 0.5f -
           (vy_[0][Index(x + 1, y)] - vy_[0][Index(x - 1, y)]) * 0.5f;
}

void qo_fluid::Vorticity(float coefficient)
{
    // Forces and curl magnitudes go into the work buffers; update's later pressure push overwrites
    // pressure_[1] before anything reads it.
    Field& forceX = vx_[1];
    Field& forceY = vy_[1];
    Field& magnitude = pressure_[1];
    std::fill(forceX.begin(), forceX.end(), 0.0f);
    std::fill(forceY.begin(), forceY.end(), 0.0f);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            magnitude[kWidth * y + x] = std::fabs(Curl(x, y));
    for (int y = 0; y < kHeight; ++y)
    {
        for (int x = 0; x < kWidth; ++x)
        {
            const float gx = (magnitude[Index(x + 1, y)] - magnitude[Index(x - 1, y)]) * 0.5f;
            const float gy = (magnitude[Index(x, y + 1)] - magnitude[Index(x, y - 1)]) * 0.5f;
            // Normalises the gradient of the curl magnitude. The small term keeps a flat region
            // from dividing by zero and gives it almost no force.
            const float n = 1.0f / (std::sqrt(gx * gx + gy * gy) + 1e-6f);
            const float w = Curl(x, y);
            // The force is the normalised gradient turned a quarter turn and scaled by the signed
            // curl, which pushes the flow around the vortex.
            forceX[kWidth * y + x] = -n * gy * w;
            forceY[kWidth * y + x] = n * gx * w;
        }
    }
    const float k = dt_ * coefficient;
    for (int cell = 0; cell < kCells; ++cell)
    {
        vx_[0][cell] += forceX[cell] * k;
        vy_[0][cell] += forceY[cell] * k;
    }
}

void qo_fluid::PressureAcceleration(float coefficient)
{
    // The work buffers start as the current velocity, so the increments below add onto it.
    vx_[1] = vx_[0];
    vy_[1] = vy_[0];
    const Field& p = pressure_[0];
    const float k = dt_ * coefficient;
    for (int y = 0; y < kHeight; ++y)
    {
        for (int x = 0; x < kWidth; ++x)
        {
            const int cell = kWidth * y + x;
            if (obstacles_[cell] != 0)
                continue;
            const int right = Index(x + 1, y);
            const int below = Index(x, y + 1);
            // A solid neighbour takes the cell's own pressure, so no acceleration crosses a wall.
            const float pRight = obstacles_[right] != 0 ? p[cell] : p[right];
            const float pBelow = obstacles_[below] != 0 ? p[cell] : p[below];
            // Flow is driven toward the lower pressure, and both cells of the shared face get the
            // same term. For example, 1.2 here, 1.0 to the right and k 0.1 add 0.02 to vx in both
            // cells.
            const float ax = (p[cell] - pRight) * k;
            const float ay = (p[cell] - pBelow) * k;
            vx_[1][cell] += ax;
            vx_[1][right] += ax;
            vy_[1][cell] += ay;
            vy_[1][below] += ay;
        }
    }
    std::swap(vx_[0], vx_[1]);
    std::swap(vy_[0], vy_[1]);
}

void qo_fluid::Friction(float a, float b, float c)
{
    for (int y = 0; y < kHeight; ++y)
    {
        for (int x = 0; x < kWidth; ++x)
        {
            const int cell = kWidth * y + x;
            float vx = vx_[0][cell];
            float vy = vy_[0][cell];
            const float speed = std::sqrt(vx * vx + vy * vy);
            // The speed loss is quadratic in speed and never takes it below 0. For example, the
            // defaults 0.001, 0.01 and 0.01 with speed 10 and dt 1 lose 0.21, leaving 9.79.
            const float slowed = std::max(0.0f, speed - (a * speed * speed + b * speed + c) * dt_);

            // Turn away from walls; y grows downwards, so "above" is row y - 1.
            const bool up = IsSolid(x, y - 1);
            const bool down = IsSolid(x, y + 1);
            const bool left = IsSolid(x - 1, y);
            const bool right = IsSolid(x + 1, y);
            const bool upLeft = IsSolid(x - 1, y - 1);
            const bool upRight = IsSolid(x + 1, y - 1);
            const bool downLeft = IsSolid(x - 1, y + 1);
            const bool downRight = IsSolid(x + 1, y + 1);
            // Each wall forces the component pointing away from it to at least 0.01. A diagonal
            // wall acts only when the matching side is open.
            if (up)
                vy = std::max(vy, 0.01f);
            else if (upLeft)
                vx = std::max(vx, 0.01f);
            else if (upRight)
                vx = std::min(vx, -0.01f);
            if (down)
                vy = std::min(vy, -0.01f);
            else if (downLeft)
                vx = std::max(vx, 0.01f);
            else if (downRight)
                vx = std::min(vx, -0.01f);
            if (left)
                vx = std::max(vx, 0.01f);
            else if (upLeft)
                vy = std::max(vy, 0.01f);
            else if (downLeft)
                vy = std::min(vy, -0.01f);
            if (right)
                vx = std::min(vx, -0.01f);
            else if (upRight)
                vy = std::max(vy, 0.01f);
            else if (downRight)
                vy = std::min(vy, -0.01f);

            // The direction comes from the steered vector and the magnitude from the slowed speed,
            // so walls turn the flow without speeding it up. A zero vector keeps length 1 to avoid
            // dividing by zero.
            float length = std::sqrt(vx * vx + vy * vy);
            if (length <= 1e-7f)
                length = 1.0f;
            vx_[0][cell] = vx / length * slowed;
            vy_[0][cell] = vy / length * slowed;
        }
    }
}

void qo_fluid::Push(const Field& source, Field& destination, float coefficient) const
{
    // Starts as a copy, and each moving open cell then hands out its whole value. A tiny
    // coefficient leaves the copy as the result.
    destination = source;
    if (coefficient < 0.0001f)
        return;
    const float k = dt_ * coefficient;
    for (int x = 0; x < kWidth; ++x)
    {
        for (int y = 0; y < kHeight; ++y)
        {
            const int cell = kWidth * y + x;
            if (obstacles_[cell] != 0 || !Moves(cell))
                continue;
            // Forward trace: the value lands at the point the cell's velocity reaches and is split
            // bilinearly over the four cells there.
            const Corners corners =
                CornersAt(static_cast<float>(x) + vx_[0][cell] * k, static_cast<float>(y) + vy_[0][cell] * k);
            const float value = source[cell];
            destination[cell] -= value;
            // What would land on a solid cell is lost.
            for (int j = 0; j < 4; ++j)
            {
                if (obstacles_[corners.index[j]] == 0)
                    destination[corners.index[j]] += corners.weight[j] * value;
            }
        }
    }
}

void qo_fluid::Pull(const Field& source, Field& destination, float coefficient) const
{
    destination = source;
    // The negative factor traces backwards, to where the cell's content comes from.
    const float k = -dt_ * coefficient;
    for (int x = 0; x < kWidth; ++x)
    {
        for (int y = 0; y < kHeight; ++y)
        {
            const int cell = kWidth * y + x;
            if (obstacles_[cell] != 0 || !Moves(cell))
                continue;
            const Corners corners =
                CornersAt(static_cast<float>(x) + vx_[0][cell] * k, static_cast<float>(y) + vy_[0][cell] * k);
            for (int j = 0; j < 4; ++j)
            {
                // A solid corner gives what the base corner holds, and the base corner pays for it.
                const int from = obstacles_[corners.index[j]] != 0 ? corners.index[0] : corners.index[j];
                // Reads only source, so scan order does not matter, and what a cell gains its
                // corner loses, so the total is kept. With k 0 all the weight falls on the cell
                // itself and nothing changes.
                const float taken = corners.weight[j] * source[from];
                destination[cell] += taken;
                destination[from] -= taken;
            }
        }
    }
}

void qo_fluid::NormalisedPull(const Field& source, Field& destination, float coefficient)
{
    const float k = -dt_ * coefficient;
    destination = source;
    // The demand on each corner is summed over all traces before any value moves.
    std::fill(accumulated_.begin(), accumulated_.end(), 0.0f);
    for (int x = 0; x < kWidth; ++x)
    {
        for (int y = 0; y < kHeight; ++y)
        {
            const int cell = kWidth * y + x;
            // Cleared for every cell, so a cell that is now solid or still keeps no trace from an
            // earlier call.
            hasTrace_[cell] = 0;
            if (obstacles_[cell] != 0 || !Moves(cell))
                continue;
            Corners corners =
                CornersAt(static_cast<float>(x) + vx_[0][cell] * k, static_cast<float>(y) + vy_[0][cell] * k);
            for (int j = 0; j < 4; ++j)
            {
                // A solid corner is redirected to the base corner, whose demand then includes that
                // weight.
                if (obstacles_[corners.index[j]] != 0)
                    corners.index[j] = corners.index[0];
                accumulated_[corners.index[j]] += corners.weight[j];
            }
            traced_[cell] = corners;
            hasTrace_[cell] = 1;
        }
    }
    for (int cell = 0; cell < kCells; ++cell)
    {
        if (hasTrace_[cell] == 0)
            continue;
        const Corners& corners = traced_[cell];
        for (int j = 0; j < 4; ++j)
        {
            const int from = corners.index[j];
            // When a corner is over-asked, each share is scaled down by the total demand. For
            // example, demands of 0.6 and 0.8 add to 1.4, so they take about 0.43 and 0.57 of the
            // corner's value, exactly all of it. Demands below 1 are not scaled up.
            const float taken = corners.weight[j] / std::max(1.0f, accumulated_[from]) * source[from];
            destination[cell] += taken;
            destination[from] -= taken;
        }
    }
    // Shares of a corner add up to at most what it holds; rounding may leave a trace below zero.
    for (float& value : destination)
        value = std::max(value, 0.0f);
}
