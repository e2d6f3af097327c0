#include "world/particles/fluid.h"
#include "world/particles/script_ref.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{
// A fresh fluid in an empty working folder (no wind data, so the default tunables).
class FluidTest : public testing::Test
{
protected:
    qo_fluid& Fluid() { return *fluid_; }
    // Only the listed steps act.
    void OnlyAdvection() { Fluid().tunables = FluidTunables{0, 0, 0, 0, 0, 0, 0, 50.0f, 0}; }

    TempDir dir_;
    ScopedWorkingDir cwd_{dir_.path()};
    ScriptRef<qo_fluid> fluid_ = ScriptRef<qo_fluid>::Adopt(new qo_fluid());
};

TEST_F(FluidTest, StartsWithDefaultsNoWindAndEvenPressure)
{
    const FluidTunables& t = Fluid().tunables;
    EXPECT_FLOAT_EQ(t.velocity_friction_a, 0.001f);
    EXPECT_FLOAT_EQ(t.vorticity, 0.4f);
    EXPECT_FLOAT_EQ(t.pressure_accelleration, 2.0f);
    EXPECT_FLOAT_EQ(t.pressure_advection, 50.0f);
    EXPECT_EQ(Fluid().iterations, 1);
    // Even pressure gives no gradient, so a full default step leaves the air still.
    Fluid().update(1.0f);
    for (int row = 0; row < qo_fluid::kHeight; ++row)
    {
        for (int column = 0; column < qo_fluid::kWidth; ++column)
        {
            EXPECT_EQ(Fluid().VelocityX(column, row), 0.0f);
            EXPECT_EQ(Fluid().VelocityY(column, row), 0.0f);
            EXPECT_FLOAT_EQ(Fluid().Pressure(column, row), 1.0f);
        }
    }
}

TEST_F(FluidTest, SamplesBilinearlyOverOpenCellsWithFloorAndWrap)
{
    qo_fluid& f = Fluid();
    f.SetVelocity(3, 4, 2.0f, -2.0f);
    f.SetVelocity(4, 4, 4.0f, -4.0f);
    f.SetVelocity(47, 0, 2.0f, 0.0f);
    f.SetVelocity(0, 0, 4.0f, 0.0f);
    f.SetVelocity(20, 20, 9.0f, 9.0f);
    f.SetObstacle(21, 20, true);
    f.SetObstacle(8, 8, true);
    f.SetObstacle(9, 8, true);
    f.SetObstacle(8, 9, true);
    f.SetObstacle(9, 9, true);
    f.SetVelocity(8, 8, 5.0f, 5.0f);

    struct Case
    {
        float gx, gy;
        float vx, vy, solid;
    };
    const Case cases[] = {
        {3.0f, 4.0f, 2.0f, -2.0f, 0.0f},    // on a cell centre
        {3.5f, 4.0f, 3.0f, -3.0f, 0.0f},    // half way between two cells
        {3.25f, 4.5f, 1.25f, -1.25f, 0.0f}, // open empty cells count as still air
        {47.5f, 0.0f, 3.0f, 0.0f, 0.0f},    // across the right edge
        {-0.5f, 0.0f, 3.0f, 0.0f, 0.0f},    // left of the origin
        {-48.5f, 0.0f, 3.0f, 0.0f, 0.0f},   // a whole grid further left: floor, not truncation
        {-96.5f, -64.0f, 3.0f, 0.0f, 0.0f},
        {95.5f, 32.0f, 3.0f, 0.0f, 0.0f},
        {8.5f, 8.5f, 0.0f, 0.0f, 1.0f}, // four solid corners
        {8.5f, 9.5f, 0.0f, 0.0f, 0.5f}, // two solid of four: the open ones are still
        {20.0f, 20.0f, 9.0f, 9.0f, 0.0f},
        {20.5f, 20.0f, 9.0f, 9.0f, 0.5f}, // the solid neighbour's share goes to the open cell
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "at " << c.gx << ", " << c.gy);
        EXPECT_NEAR(f.SampleVelocityX(c.gx, c.gy), c.vx, 1e-5f);
        EXPECT_NEAR(f.SampleVelocityY(c.gx, c.gy), c.vy, 1e-5f);
        EXPECT_NEAR(f.SampleObstacle(c.gx, c.gy), c.solid, 1e-5f);
        const qo_fluid::WindSample wind = f.SampleWind(c.gx, c.gy);
        EXPECT_NEAR(wind.vx, c.vx, 1e-5f);
        EXPECT_NEAR(wind.vy, c.vy, 1e-5f);
        EXPECT_NEAR(wind.solid, c.solid, 1e-5f);
    }
    // Points that are no number land somewhere harmless instead of indexing out of the grid.
    EXPECT_TRUE(std::isfinite(f.SampleVelocityX(NAN, INFINITY)));
    EXPECT_TRUE(std::isfinite(f.SampleObstacle(-1e30f, 1e30f)));
}

TEST_F(FluidTest, AddVelocityBlendsTheCornersInsideTheWindowOnly)
{
    qo_fluid& f = Fluid();
    f.SetVelocity(5, 6, 1.0f, 1.0f);
    f.add_velocity(5.0f, 6.0f, vec2{7.0f, -3.0f}, 1.0f);
    EXPECT_EQ(f.VelocityX(5, 6), 7.0f);
    EXPECT_EQ(f.VelocityY(5, 6), -3.0f);
    EXPECT_EQ(f.VelocityX(6, 6), 0.0f);

    // Half strength half way: each corner moves a quarter of the way.
    f.add_velocity(10.5f, 2.0f, vec2{4.0f, 8.0f}, 0.5f);
    EXPECT_FLOAT_EQ(f.VelocityX(10, 2), 1.0f);
    EXPECT_FLOAT_EQ(f.VelocityY(11, 2), 2.0f);
    EXPECT_EQ(f.VelocityX(10, 3), 0.0f);

    // Strength is clamped to [0, 1].
    f.add_velocity(1.0f, 1.0f, vec2{2.0f, 2.0f}, 5.0f);
    EXPECT_EQ(f.VelocityX(1, 1), 2.0f);
    f.add_velocity(1.0f, 1.0f, vec2{9.0f, 9.0f}, -1.0f);
    EXPECT_EQ(f.VelocityX(1, 1), 2.0f);

    // The window's edges are inside; the right edge wraps onto column 0.
    f.add_velocity(48.0f, 0.0f, vec2{3.0f, 0.0f}, 1.0f);
    EXPECT_EQ(f.VelocityX(0, 0), 3.0f);
    // Outside the window, or a vector that is no number: nothing.
    f.add_velocity(-0.5f, 3.0f, vec2{5.0f, 5.0f}, 1.0f);
    f.add_velocity(3.0f, 33.0f, vec2{5.0f, 5.0f}, 1.0f);
    f.add_velocity(NAN, 3.0f, vec2{5.0f, 5.0f}, 1.0f);
    f.add_velocity(3.0f, 3.0f, vec2{NAN, 5.0f}, 1.0f);
    EXPECT_EQ(f.VelocityX(47, 3), 0.0f);
    EXPECT_EQ(f.VelocityX(3, 1), 0.0f);
    EXPECT_EQ(f.VelocityX(3, 3), 0.0f);

    // A window moved far from the origin addresses the same wrapped cells.
    f.window = {-100, -200, -68, -152};
    f.add_velocity(-190.0f, -90.0f, vec2{6.0f, 0.0f}, 1.0f);
    EXPECT_EQ(f.VelocityX(-190, -90), 6.0f);
    EXPECT_EQ(f.VelocityX(-190 + 4 * 48, -90 + 3 * 32), 6.0f);
}

TEST_F(FluidTest, FrictionSlowsByTheQuadraticInOneStepAndTurnsAwayFromWalls)
{
    qo_fluid& f = Fluid();
    f.tunables = FluidTunables{0, 0, 0.01f, 0.1f, 0.2f, 0, 0, 0, 0};
    f.SetVelocity(10, 10, 3.0f, 4.0f);
    // Moving up into a wall: turned down.
    f.SetObstacle(30, 9, true);
    f.SetVelocity(30, 10, 0.0f, -2.0f);
    // Slow enough to stop.
    f.SetVelocity(40, 20, 0.05f, 0.0f);
    f.update(0.5f);

    const float slowed = 5.0f - (0.01f * 25.0f + 0.1f * 5.0f + 0.2f) * 0.5f;
    EXPECT_FLOAT_EQ(f.VelocityX(10, 10), 3.0f / 5.0f * slowed);
    EXPECT_FLOAT_EQ(f.VelocityY(10, 10), 4.0f / 5.0f * slowed);
    const float wallSlowed = 2.0f - (0.01f * 4.0f + 0.1f * 2.0f + 0.2f) * 0.5f;
    EXPECT_NEAR(f.VelocityX(30, 10), 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(f.VelocityY(30, 10), wallSlowed);
    EXPECT_EQ(f.VelocityX(40, 20), 0.0f);
    EXPECT_EQ(f.VelocityX(0, 0), 0.0f);
}

TEST_F(FluidTest, AdvectionCarriesOnlyPositiveComponents)
{
    qo_fluid& f = Fluid();
    OnlyAdvection();
    f.SetVelocity(10, 10, 1.0f, 0.0f);
    f.SetVelocity(30, 20, -1.0f, -1.0f);
    // k = dt x 48 x 0.01 x 50 = 1: one cell per step.
    f.update(1.0f / 24.0f);
    EXPECT_NEAR(f.VelocityX(11, 10), 1.0f, 1e-4f);
    EXPECT_NEAR(f.VelocityX(10, 10), 0.0f, 1e-4f);
    // Both components negative: the push and pull pass it over.
    EXPECT_EQ(f.VelocityX(30, 20), -1.0f);
    EXPECT_EQ(f.VelocityY(30, 20), -1.0f);

    // Friction and vorticity still act on the blob that does not move.
    f.tunables.velocity_friction_c = 0.5f;
    f.update(1.0f);
    EXPECT_LT(std::fabs(f.VelocityX(30, 20)), 1.0f);
}

TEST_F(FluidTest, SolidCellsLoseTheirWindAndStopAdvection)
{
    qo_fluid& f = Fluid();
    OnlyAdvection();
    f.SetVelocity(10, 10, 1.0f, 0.0f);
    f.SetVelocity(5, 5, 2.0f, 2.0f);
    f.SetObstacle(5, 5, true);
    f.SetObstacle(11, 10, true);
    f.update(1.0f / 24.0f);
    EXPECT_EQ(f.VelocityX(5, 5), 0.0f);
    EXPECT_EQ(f.Pressure(5, 5), 0.0f);
    // What would land on the wall is lost.
    EXPECT_EQ(f.VelocityX(11, 10), 0.0f);
    EXPECT_NEAR(f.VelocityX(10, 10), 0.0f, 1e-4f);
}

TEST_F(FluidTest, DiffusionStaysFiniteWhateverTheCoefficient)
{
    qo_fluid& f = Fluid();
    f.tunables = FluidTunables{1000.0f, 1000.0f, 0, 0, 0, 0, 0, 0, 0};
    f.SetVelocity(10, 10, 50.0f, -50.0f);
    f.SetPressure(3, 3, 80.0f);
    for (int i = 0; i < 100; ++i)
        f.update(10.0f);
    float total = 0.0f;
    for (int row = 0; row < qo_fluid::kHeight; ++row)
    {
        for (int column = 0; column < qo_fluid::kWidth; ++column)
        {
            ASSERT_TRUE(std::isfinite(f.VelocityX(column, row)));
            ASSERT_TRUE(std::isfinite(f.Pressure(column, row)));
            EXPECT_GE(f.Pressure(column, row), 0.0f);
            total += f.VelocityX(column, row);
        }
    }
    // Diffusion spreads the blob without making or losing any.
    EXPECT_NEAR(total, 50.0f, 0.05f);
}

// Whatever the wind does, pressure is only ever moved, never taken below zero: every corner gives away
// at most what it holds.
TEST_F(FluidTest, PressureAdvectionNeverGoesNegativeNorGrows)
{
    std::mt19937 random(1234);
    std::uniform_real_distribution<float> speed(-3.0f, 3.0f);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int trial = 0; trial < 20; ++trial)
    {
        ScriptRef<qo_fluid> owned = ScriptRef<qo_fluid>::Adopt(new qo_fluid());
        qo_fluid& f = *owned;
        f.tunables.pressure_advection = 10.0f + 200.0f * unit(random);
        for (int row = 0; row < qo_fluid::kHeight; ++row)
        {
            for (int column = 0; column < qo_fluid::kWidth; ++column)
            {
                f.SetVelocity(column, row, speed(random), speed(random));
                f.SetPressure(column, row, 3.0f * unit(random));
                f.SetObstacle(column, row, unit(random) < 0.15f);
            }
        }
        float before = 0.0f;
        for (int row = 0; row < qo_fluid::kHeight; ++row)
            for (int column = 0; column < qo_fluid::kWidth; ++column)
                before += f.IsSolid(column, row) ? 0.0f : f.Pressure(column, row);
        for (int step = 0; step < 5; ++step)
        {
            f.update(0.2f + unit(random));
            float total = 0.0f;
            for (int row = 0; row < qo_fluid::kHeight; ++row)
            {
                for (int column = 0; column < qo_fluid::kWidth; ++column)
                {
                    const float p = f.Pressure(column, row);
                    ASSERT_GE(p, 0.0f) << "trial " << trial << " step " << step;
                    ASSERT_TRUE(std::isfinite(p));
                    total += p;
                }
            }
            EXPECT_LE(total, before * 1.0001f);
            before = total;
        }
    }
}

TEST_F(FluidTest, ResetClearsWindPressureAndWalls)
{
    qo_fluid& f = Fluid();
    f.SetVelocity(1, 2, 3.0f, 4.0f);
    f.SetPressure(1, 2, 9.0f);
    f.SetObstacle(1, 2, true);
    f.Reset();
    EXPECT_EQ(f.VelocityX(1, 2), 0.0f);
    EXPECT_EQ(f.Pressure(1, 2), 1.0f);
    EXPECT_FALSE(f.IsSolid(1, 2));
}
} // namespace
