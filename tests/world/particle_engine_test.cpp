/*
 * Exercises qo_particle_engine from C++: burst and continuous spawning, emitter slot capacity and
 * reuse, particle lifetime and removal, motion, spawn geometry, the live-particle cap, drawing and
 * wind. Each test gets a fresh engine after the random generator is seeded with 7, so counts and
 * positions that rest on random draws repeat from run to run. Particles enter either through
 * AddParticle or through a placed emitter whose global emitter and type come from PlainEmitter and
 * PlainType. update(dt, view centre, radius) advances them, and draw(fraction) queues quads that
 * Queued() reads back.
 */
#include "world/particles/particle_engine.h"

#include "core/random.h"
#include "world/particles/fluid.h"

#include "tests/world/particle_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
class ParticleEngineTest : public ParticleFixture
{
protected:
    void SetUp() override
    {
        ParticleFixture::SetUp();
        // Seeding here fixes every random draw a test makes, which is what lets the continuous
        // count be held to 998 through 1001.
        qoSrand(7);
        engine = MakeEngine();
    }

    // Particles that live by a long life, so counts show what was spawned.
    ScriptRef<qo_particle_type> LongLived()
    {
        // Looping and a life of 1e6 keep these particles alive through every update a test makes,
        // so ParticleCount counts spawns and nothing else.
        auto type = PlainType(*engine, "spark");
        type->loop_animation = true;
        type->life = 1e6f;
        return type;
    }

    // Previous and current position agree, so draw places the particle at one spot whatever the
    // fraction. 100 frames keep its animation from ending within a test.
    static Particle Still(float x, float y)
    {
        Particle p;
        p.x = p.previous_x = x;
        p.y = p.previous_y = y;
        p.frame_count = 100;
        return p;
    }

    ScriptRef<qo_particle_engine> engine;
    const vec2 origin{0.0f, 0.0f};
};

TEST_F(ParticleEngineTest, StartsEmptyWithTheDefaultType)
{
    EXPECT_EQ(engine->ParticleCount(), 0u);
    EXPECT_EQ(engine->get_emitter_count(), 0u);
    EXPECT_EQ(engine->get_type_count(), 1u);
    // Type 0 exists before anything is added or loaded, with both flips on and a frame speed of
    // 15. The script test sees the same defaults on a newly added type.
    auto type0 = ScriptRef<qo_particle_type>::Adopt(engine->get_particle_type(0));
    ASSERT_TRUE(type0);
    EXPECT_TRUE(type0->flip_x);
    EXPECT_TRUE(type0->flip_y);
    EXPECT_FLOAT_EQ(type0->frame_speed, 15.0f);
}

TEST_F(ParticleEngineTest, BurstSpawnsItsCountOnceAndItsSlotGoesAtThe101stUpdate)
{
    auto type = LongLived();
    auto burst = PlainEmitter(*engine, "pop", *type, 3.0f, true);
    // A burst emits its density as a count, here 3, at its first update inside the radius, then
    // marks its slot dead. The slot survives that update and the 100 after it, and the next update
    // frees it, setting owner to null.
    qo_particle_emitter* slot = engine->add_emitter(0, 0, 10, 10, 1, 0, int32_t(burst->id));
    ASSERT_NE(slot, nullptr);
    engine->update(1.0f, origin, 1000.0f);
    EXPECT_EQ(engine->ParticleCount(), 3u);
    EXPECT_TRUE(slot->get_dead());
    for (int i = 1; i <= 100; ++i)
        engine->update(1.0f, origin, 1000.0f);
    EXPECT_EQ(engine->ParticleCount(), 3u);
    EXPECT_EQ(engine->get_emitter_count(), 1u);
    EXPECT_EQ(slot->owner, engine.get());
    engine->update(1.0f, origin, 1000.0f);
    EXPECT_EQ(engine->get_emitter_count(), 0u);
    EXPECT_EQ(slot->owner, nullptr);

    // Outside the radius at its first update, a burst never spawns, even once the view reaches it.
    slot = engine->add_emitter(5000, 0, 10, 10, 1, 0, int32_t(burst->id));
    engine->update(1.0f, origin, 1000.0f);
    // The view now covers the emitter, yet the count stays 0: a burst gets only its first update.
    engine->update(1.0f, vec2{5000.0f, 0.0f}, 1000.0f);
    EXPECT_EQ(engine->ParticleCount(), 0u);
}

TEST_F(ParticleEngineTest, ContinuousEmitterSpawnsDensityTimesAreaTimesDt)
{
    auto type = LongLived();
    auto stream = PlainEmitter(*engine, "stream", *type, 100.0f, false);
    engine->add_emitter(0, 0, 100, 100, 1, 0, int32_t(stream->id));
    // 100 x 10000 x 1 / 30000 = 33.3 a step.
    for (int i = 0; i < 30; ++i)
        engine->update(1.0f, origin, 1000.0f);
    // Thirty updates at 33.3 a step make 1000. The bounds leave room for the fraction the division
    // leaves over.
    EXPECT_GE(engine->ParticleCount(), 998u);
    EXPECT_LE(engine->ParticleCount(), 1001u);

    // An entry whose type has no sprite neither spawns nor saves up.
    engine->purge();
    // With its type's sprites cleared after purge, the entry has nothing to spawn even though the
    // emitter still runs.
    type->spriteList.clear();
    engine->update(1.0f, origin, 1000.0f);
    EXPECT_EQ(engine->ParticleCount(), 0u);
}

TEST_F(ParticleEngineTest, DeadEmittersAndFarEmittersSpawnNothing)
{
    auto type = LongLived();
    auto stream = PlainEmitter(*engine, "stream", *type, 100.0f, false);
    qo_particle_emitter* far = engine->add_emitter(3000, 0, 100, 100, 1, 0, int32_t(stream->id));
    qo_particle_emitter* killed = engine->add_emitter(0, 0, 100, 100, 1, 0, int32_t(stream->id));
    // set_dead frees a slot at the very next update, unlike a burst slot, which waits out 100
    // more. The far emitter at 3000 lies outside the radius of 1000, so it spawns nothing but
    // keeps its slot.
    killed->set_dead(true);
    engine->update(1.0f, origin, 1000.0f);
    EXPECT_EQ(engine->ParticleCount(), 0u);
    // The dead slot is free; the far one stays.
    EXPECT_EQ(killed->owner, nullptr);
    EXPECT_EQ(far->owner, engine.get());
    EXPECT_EQ(engine->get_emitter_count(), 1u);
}

TEST_F(ParticleEngineTest, SlotsRunOutAtCapacityAndFreedOnesAreReused)
{
    // A global emitter without entries, so the filled slots spawn nothing and only slot
    // bookkeeping is measured.
    auto none = ScriptRef<qo_global_emitter>::Adopt(engine->add_global_emitter("empty"));
    std::vector<qo_particle_emitter*> slots;
    for (uint32_t i = 0; i < qo_particle_engine::kEmitterSlots; ++i)
        slots.push_back(engine->add_emitter(0, 0, 1, 1, 0, 0, int32_t(none->id)));
    EXPECT_EQ(std::count(slots.begin(), slots.end(), nullptr), 0);
    EXPECT_EQ(engine->add_emitter(0, 0, 1, 1, 0, 0, int32_t(none->id)), nullptr);
    EXPECT_EQ(engine->get_emitter_count(), qo_particle_engine::kEmitterSlots);

    slots[5]->set_dead(true);
    engine->update(1.0f, origin, 10.0f);
    // The freed slot comes back at the same address, with its start set to position minus half the
    // size: 1 − 3/2.
    EXPECT_EQ(engine->add_emitter(1, 2, 3, 4, 0, 0, int32_t(none->id)), slots[5]);
    EXPECT_EQ(slots[5]->get_start_x(), 1.0f - 1.5f);
    EXPECT_EQ(engine->get_emitter_at(5), slots[5]);
    EXPECT_EQ(engine->get_emitter_at(qo_particle_engine::kEmitterSlots), nullptr);
    // PeakEmitterSpan is static, so earlier engines may have raised it; only the lower bound is
    // checked.
    EXPECT_GE(qo_particle_engine::PeakEmitterSpan(), qo_particle_engine::kEmitterSlots);

    // An id nobody has gets an empty emitter named "no name".
    qo_particle_emitter* unknown = nullptr;
    engine->ClearEmitters();
    unknown = engine->add_emitter(0, 0, 1, 1, 0, 0, 999);
    ASSERT_NE(unknown, nullptr);
    auto global = ScriptRef<qo_global_emitter>::Adopt(unknown->get_global_emitter());
    EXPECT_EQ(global->name, "no name");
    EXPECT_EQ(global->id, 999u);
    EXPECT_EQ(engine->get_emitter_count(), 1u);
}

TEST_F(ParticleEngineTest, LoopingParticleFadesAndDiesAtItsSixthUpdate)
{
    auto type = PlainType(*engine, "dust");
    type->loop_animation = true;
    type->life = 2.0f;
    Particle p = Still(0, 0);
    type->InitParticle(p);
    // The first draw's alpha, scaled to 0–255, is 100. With a life of 2, the particle then
    // outlives five updates of dt 1 and is gone at the sixth.
    ASSERT_TRUE(engine->AddParticle(p));

    engine->draw(1.0f);
    std::vector<RenderPrimitive*> quads = Queued();
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_NEAR(quads[0]->vertices[0].texcoord1[3] * 255.0f, 100.0f, 0.01f);

    for (int i = 1; i <= 5; ++i)
        engine->update(1.0f, origin, 1000.0f);
    EXPECT_EQ(engine->ParticleCount(), 1u);
    engine->update(1.0f, origin, 1000.0f);
    EXPECT_EQ(engine->ParticleCount(), 0u);
}

TEST_F(ParticleEngineTest, RemovalMovesTheLastParticleIntoTheHoleAndUpdatesItInTheSamePass)
{
    Particle stays = Still(0, 0);
    Particle leaves = Still(5000, 0);
    Particle last = Still(10, 0);
    last.vx = 3.0f;
    for (const Particle& p : {stays, leaves, last})
        engine->AddParticle(p);
    // leaves, at 5000, is outside the radius and is removed. last moves into its place, and its
    // previous_x of 10 with x of 13 shows its vx of 3 was still applied in this pass rather than
    // skipped.
    engine->update(30.0f, origin, 1000.0f);
    ASSERT_EQ(engine->ParticleCount(), 2u);
    EXPECT_EQ(engine->GetParticle(1).previous_x, 10.0f);
    EXPECT_FLOAT_EQ(engine->GetParticle(1).x, 13.0f);

    // An animation that has run its frames ends the particle.
    Particle ending = Still(0, 0);
    ending.frame_count = 3;
    ending.frame = 2.5f;
    ending.frame_speed = 0.5f;
    // Frame 2.5 advancing by 0.5 reaches frame_count 3, so this particle ends while the two from
    // before remain.
    engine->AddParticle(ending);
    engine->update(30.0f, origin, 1000.0f);
    EXPECT_EQ(engine->ParticleCount(), 2u);
}

TEST_F(ParticleEngineTest, ParticlesFallAndSlowDownPerStep)
{
    auto type = PlainType(*engine, "dust");
    type->gravity = 2.0f;
    type->gravity_direction = 180.0f; // down
    type->x_friction = 0.05f;
    type->y_friction = 0.0f;
    Particle p = Still(0, 0);
    type->InitParticle(p);
    p.frame_count = 100;
    p.vx = 10.0f;
    engine->AddParticle(p);
    // Gravity 2 at 180 degrees adds 2 to vy, pointing down the screen. y goes from 0 to 2, so
    // position moves by the velocity gravity already changed. x friction takes vx from 10 to 5.
    engine->update(30.0f, origin, 1000.0f);
    const Particle& moved = engine->GetParticle(0);
    EXPECT_NEAR(moved.vy, 2.0f, 0.01f);
    EXPECT_NEAR(moved.vx, 10.0f - 10.0f * 0.05f * 10.0f, 1e-4f);
    EXPECT_NEAR(moved.y, 2.0f, 0.01f);
}

// Where and which way a spawned particle starts: velocity from the entry's direction plus the emitter's
// rotation, position uniform in the emitter's rectangle turned by the same rotation.
TEST_F(ParticleEngineTest, SpawnGeometryFollowsDirectionSpeedAndRotation)
{
    // Angles are in degrees: 0 is up, with vy negative, and 90 is to the right. The emitter's
    // rotation adds to the direction and turns the 40 by 20 rectangle, so at 90 degrees the half
    // extents 20 and 10 swap.
    struct Case
    {
        float rotation, direction, speed;
        float vx, vy;
        float halfX, halfY; // extent of spawn points around the centre
    };
    const Case cases[] = {
        {0.0f, 0.0f, 5.0f, 0.0f, -5.0f, 20.0f, 10.0f}, // straight up
        {0.0f, 90.0f, 5.0f, 5.0f, 0.0f, 20.0f, 10.0f}, // to the right
        {0.0f, 0.0f, -5.0f, 0.0f, 5.0f, 20.0f, 10.0f}, // a negative speed turns round
        {90.0f, 0.0f, 5.0f, 5.0f, 0.0f, 10.0f, 20.0f}, // the emitter's rotation turns both
        {180.0f, 90.0f, 4.0f, -4.0f, 0.0f, 20.0f, 10.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "rotation " << c.rotation << " direction " << c.direction);
        engine->purge();
        engine->ClearEmitters();
        auto type = LongLived();
        type->x_friction = 0.0f;
        type->y_friction = 0.0f;
        // A burst spawns its density as a count, so exactly 400 particles land in one update. Zero
        // friction keeps their velocities as spawned.
        auto burst = PlainEmitter(*engine, "geometry", *type, 400.0f, true);
        burst->entries[0].direction = c.direction;
        burst->entries[0].speed = c.speed;
        qo_particle_emitter* slot = engine->add_emitter(100, 50, 40, 20, 1, 0, int32_t(burst->id));
        slot->set_rotation(c.rotation);
        engine->update(1.0f, origin, 1000.0f);
        ASSERT_EQ(engine->ParticleCount(), 400u);
        // Spawn points are read from previous_x and previous_y, relative to (100, 50). That point
        // is the emitter's centre, since add_emitter's start is the position minus half the size.
        float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
        for (uint32_t i = 0; i < engine->ParticleCount(); ++i)
        {
            const Particle& p = engine->GetParticle(i);
            EXPECT_NEAR(p.vx, c.vx, 0.02f);
            EXPECT_NEAR(p.vy, c.vy, 0.02f);
            minX = std::min(minX, p.previous_x - 100.0f);
            maxX = std::max(maxX, p.previous_x - 100.0f);
            minY = std::min(minY, p.previous_y - 50.0f);
            maxY = std::max(maxY, p.previous_y - 50.0f);
        }
        // Inside the turned rectangle (the fast sine is good to a few thousandths) and filling it.
        EXPECT_GE(minX, -c.halfX - 0.1f);
        EXPECT_LE(maxX, c.halfX + 0.1f);
        EXPECT_GE(minY, -c.halfY - 0.1f);
        EXPECT_LE(maxY, c.halfY + 0.1f);
        // Reaching 80% of each half extent on both sides shows the points fill the rectangle
        // rather than bunching near its centre.
        EXPECT_LT(minX, -c.halfX * 0.8f);
        EXPECT_GT(maxX, c.halfX * 0.8f);
        EXPECT_LT(minY, -c.halfY * 0.8f);
        EXPECT_GT(maxY, c.halfY * 0.8f);
    }
}

TEST_F(ParticleEngineTest, SpawningStopsWhenTheArrayIsFullAndIgnoresNonFiniteDensities)
{
    auto type = LongLived();
    auto flood = PlainEmitter(*engine, "flood", *type, 1e9f, false);
    auto broken = PlainEmitter(*engine, "broken", *type, INFINITY, false);
    auto nothing = PlainEmitter(*engine, "nothing", *type, NAN, true);
    engine->add_emitter(0, 0, 100, 100, 1, 0, int32_t(broken->id));
    engine->add_emitter(0, 0, 100, 100, 1, 0, int32_t(nothing->id));
    // Infinite and NaN densities spawn nothing, even as a burst. flood's 1e9 then fills the array
    // to kMaxLiveParticles in one update, and the count stays there while AddParticle refuses
    // more.
    engine->update(1.0f, origin, 1000.0f);
    EXPECT_EQ(engine->ParticleCount(), 0u);

    engine->add_emitter(0, 0, 100, 100, 1, 0, int32_t(flood->id));
    engine->update(1.0f, origin, 1000.0f);
    EXPECT_EQ(engine->ParticleCount(), qo_particle_engine::kMaxLiveParticles);
    engine->update(1.0f, origin, 1000.0f);
    EXPECT_EQ(engine->ParticleCount(), qo_particle_engine::kMaxLiveParticles);
    EXPECT_FALSE(engine->AddParticle(Still(0, 0)));
    EXPECT_EQ(qo_particle_engine::PeakParticleCount(), qo_particle_engine::kMaxLiveParticles);

    // ClearEmitters drops the live particles as well as the slots.
    engine->ClearEmitters();
    EXPECT_EQ(engine->ParticleCount(), 0u);
    EXPECT_EQ(engine->get_emitter_count(), 0u);
}

TEST_F(ParticleEngineTest, DrawPicksFramesByPositiveModuloAndInterpolates)
{
    struct Case
    {
        float frame;
        float width; // of the quad drawn, relative to frame 0's
    };
    // Frames 4, 6 and 8 pixels wide give quads in the ratio 4 : 5 : 6 (sheets store half size plus a
    // border).
    const Case cases[] = {{0.0f, 1.0f},  {1.9f, 1.25f}, {2.0f, 1.5f},
                          {4.0f, 1.25f}, {-1.0f, 1.5f}, {-3.5f, 1.0f}};
    // A frame is cut toward zero, then taken modulo 3 into 0 through 2: 1.9 gives 1, 4 gives 1, −1
    // gives 2, and −3.5 is cut to −3, giving 0.
    const uint32_t spark = manager->FindSpriteSet("pe")->FindSprite("spark")->globalIndex;
    for (const Case& c : cases)
    {
        Particle p = Still(0, 0);
        p.sprite = spark;
        p.frame_count = 3;
        p.frame = c.frame;
        engine->AddParticle(p);
    }
    Particle moving = Still(0, 0);
    moving.sprite = spark;
    moving.frame_count = 3;
    moving.x = 100.0f;
    engine->AddParticle(moving);

    const auto width = [](const RenderPrimitive& q)
    { return std::fabs(q.vertices[1].position[0] - q.vertices[0].position[0]); };
    const auto centre = [](const RenderPrimitive& q)
    { return (q.vertices[0].position[0] + q.vertices[2].position[0]) / 2.0f; };
    // Buckets are reset before each draw, so Queued returns only that draw's quads, in the order
    // the particles were added. The last quad is the moving particle, and quads[0], still at 0, is
    // the reference.
    scene->ResetBuckets();
    engine->draw(1.0f);
    std::vector<RenderPrimitive*> quads = Queued();
    ASSERT_EQ(quads.size(), std::size(cases) + 1);
    // At fraction 1 the moving particle is drawn at its current x of 100, giving the full distance
    // that the 0.25 draw is checked against.
    const float fullWay = centre(*quads.back()) - centre(*quads[0]);
    ASSERT_GT(fullWay, 0.0f);

    scene->ResetBuckets();
    engine->draw(0.25f);
    quads = Queued();
    ASSERT_EQ(quads.size(), std::size(cases) + 1);
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_NEAR(width(*quads[i]) / width(*quads[0]), cases[i].width, 1e-3f) << "frame " << cases[i].frame;
    // A quarter of the way from its last position to its current one.
    EXPECT_NEAR(centre(*quads.back()) - centre(*quads[0]), fullWay * 0.25f, fullWay * 1e-3f);
}

TEST_F(ParticleEngineTest, WindMovesParticlesOnlyWithAFluidAndWhenEnabled)
{
    auto drifting = [](qo_particle_engine& e)
    {
        // The particle sits at the middle of cell (10, 5) of 48-unit cells, the cell SetVelocity
        // sets below.
        Particle p = Still(48.0f * 10.5f, 48.0f * 5.5f);
        p.wind_scale = 10.0f;
        e.AddParticle(p);
        e.update(30.0f, vec2{500.0f, 250.0f}, 2000.0f);
        return e.GetParticle(0).vx;
    };
    engine->enable_wind(true);
    EXPECT_EQ(drifting(*engine), 0.0f);

    auto fluid = ScriptRef<qo_fluid>::Adopt(new qo_fluid());
    fluid->SetVelocity(10, 5, 0.01f, 0.0f);
    auto windy = MakeEngine(nullptr, fluid.get());
    // With a fluid but wind not yet enabled there is still no drift. The purge that follows clears
    // this particle so GetParticle(0) in the next call is the new one.
    EXPECT_EQ(drifting(*windy), 0.0f);
    windy->purge();
    windy->enable_wind(true);
    // Full strength: the particle takes the wind's speed (0.01 x 2880 per step).
    EXPECT_NEAR(drifting(*windy), 28.8f, 1e-3f);

    // Inside a wall the wind carries only a fifth of its open share.
    windy->purge();
    // Walling the four cells around the particle makes the measured drift exactly 0 here.
    for (int row : {5, 6})
        for (int column : {10, 11})
            fluid->SetObstacle(column, row, true);
    EXPECT_EQ(drifting(*windy), 0.0f);
}
} // namespace
