/*
 * Tests collision queries on a qo_scene: interval overlap, shape queries by type, prop picking by
 * the drawn box, and the same calls made from AngelScript. GetCollisionRect or
 * GetPropCollisionRect fills the scene's one result list and returns its count. GetCollisionIndex
 * and GetPropCollisionIndex then read entries from that list, each handing out a reference the
 * caller releases, and each gives null for an entry of the other kind. Shapes live in grid slots,
 * and a removed shape frees its slot for the next one. A shape a caller still holds can outlive
 * its entity, its grid and its scene.
 */
#include "graphics/render_scene.h"
#include "world/collision/collision_grid.h"
#include "world/collision/collision_results.h"
#include "world/collision/collision_shape.h"
#include "world/collision/prop_picking.h"
#include "world/collision/scene_collision.h"
#include "world/level_control/level_control.h"
#include "world/props/prop.h"
#include "world/scene/scene.h"
#include "world/segments/level_segment.h"

#include "tests/world/entity_test_world.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using AngelScript::asIScriptObject;

namespace
{
TEST(CollisionIntervals, OverlapOfAShapeAndAQuery)
{
    struct Case
    {
        const char* what;
        float s0, s1, q0, q1;
        bool overlap;
    };
    const Case cases[] = {
        {"query inside", 0, 10, 2, 3, true},
        {"query around", 2, 3, 0, 10, true},
        {"equal", 0, 10, 0, 10, true},
        {"reaching in from the left", 0, 10, -5, 1, true},
        {"reaching in from the right", 0, 10, 9, 15, true},
        {"zero width on the left edge", 0, 10, 0, 0, true},
        // The formula's middle term (s1 >= q1 and q1 > s0) takes a zero-width query on the right edge.
        {"zero width on the right edge", 0, 10, 10, 10, true},
        {"ending where the shape starts", 10, 20, 0, 10, false},
        {"starting where the shape ends", 0, 10, 10, 20, false},
        {"wholly left", 5, 10, 0, 2, false},
        {"wholly right", 0, 5, 7, 9, false},
        {"negative coordinates", -20, -10, -15, -12, true},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(IntervalsOverlap(c.s0, c.s1, c.q0, c.q1), c.overlap) << c.what;
    }
}

// A level scene and a script engine whose objects stand for entities.
class Collisions : public testing::Test
{
protected:
    // Compiles the script type whose objects serve as shape owners, then builds a fresh scene
    // named "level" for each test.
    Collisions()
    {
        EXPECT_TRUE(script_.Compile("class thing { int n; }")) << script_.messages();
        scene_ = new qo_scene({}, 21, 25, "level");
        scene_->update();
    }
    // Releases every object still tracked, and the scene unless a test already released it and set
    // scene_ to null.
    ~Collisions() override
    {
        for (asIScriptObject* object : objects_)
        {
            if (object != nullptr)
                object->Release();
        }
        if (scene_ != nullptr)
            scene_->Release();
    }

    // Creates a thing with one reference, which objects_ tracks so the destructor releases it.
    asIScriptObject* Thing()
    {
        auto* object = static_cast<asIScriptObject*>(
            script_.engine()->CreateScriptObject(script_.module()->GetTypeInfoByName("thing")));
        objects_.push_back(object);
        return object;
    }
    // Nulling the tracked entry before releasing keeps the destructor from releasing the same
    // object a second time.
    void Drop(asIScriptObject* object)
    {
        for (asIScriptObject*& held : objects_)
        {
            if (held == object)
                held = nullptr;
        }
        object->Release();
    }
    // Takes left, top, right, bottom, but qo_rectangle's fields run top, left, bottom, right, so
    // the braces reorder them.
    static qo_rectangle Rect(float left, float top, float right, float bottom)
    {
        return {top, left, bottom, right};
    }
    // Reads every entry of the last query. Each GetCollisionIndex call adds a reference, which is
    // released at once so only the pointer is compared.
    std::vector<asIScriptObject*> Found()
    {
        std::vector<asIScriptObject*> found;
        for (int32_t i = 0; i < scene_->CollisionResults().Count(); ++i)
        {
            asIScriptObject* object = GetCollisionIndex(*scene_, i);
            found.push_back(object);
            if (object != nullptr)
                object->Release();
        }
        return found;
    }

    ScriptTestEngine script_{RegisterWorld};
    qo_scene* scene_ = nullptr;
    // Holds the objects made by Thing, with null where Drop already released one.
    std::vector<asIScriptObject*> objects_;
};

TEST_F(Collisions, QueriesFindOverlappingShapesOfTheirTypeInSlotOrder)
{
    asIScriptObject* a = Thing();
    asIScriptObject* b = Thing();
    asIScriptObject* c = Thing();
    // The rectangle is moved by (dx, dy).
    qo_collision_shape* left = AddCollision(*scene_, a, Rect(0, 0, 10, 10), 100, 50, 1);
    qo_collision_shape* right = AddCollision(*scene_, b, Rect(10, 0, 20, 10), 100, 50, 1);
    qo_collision_shape* other = AddCollision(*scene_, c, Rect(0, 0, 20, 10), 100, 50, 2);
    // Worked: Rect(0, 0, 10, 10) moved by (100, 50) spans x 100..110 and y 50..60.
    EXPECT_EQ(left->Rectangle().left, 100.0f);
    EXPECT_EQ(left->Rectangle().bottom, 60.0f);

    // x 105..115 crosses a at 100..110 and b at 110..120, so both count. c has type 2 and is
    // skipped.
    EXPECT_EQ(GetCollisionRect(*scene_, Rect(105, 52, 115, 55), 1), 2);
    EXPECT_EQ(Found(), (std::vector<asIScriptObject*>{a, b}));
    // Two shapes touching along an edge: a query equal to one does not find the other.
    EXPECT_EQ(GetCollisionRect(*scene_, Rect(100, 50, 110, 60), 1), 1);
    EXPECT_EQ(Found(), (std::vector<asIScriptObject*>{a}));
    EXPECT_EQ(GetCollisionRect(*scene_, Rect(105, 52, 115, 55), 2), 1);
    EXPECT_EQ(Found(), (std::vector<asIScriptObject*>{c}));
    EXPECT_EQ(GetCollisionRect(*scene_, Rect(0, 0, 5, 5), 1), 0);

    // A removed shape leaves an empty slot that the next shape takes, and stays alive itself.
    left->remove();
    EXPECT_EQ(left->Grid(), nullptr);
    // Slots keep shapes in the order they were added, and results list them in slot order.
    EXPECT_EQ(scene_->Collisions().Slots()[0], nullptr);
    asIScriptObject* d = Thing();
    qo_collision_shape* reused = AddCollision(*scene_, d, Rect(0, 0, 20, 10), 100, 50, 1);
    EXPECT_EQ(scene_->Collisions().Slots()[0], reused);
    EXPECT_EQ(GetCollisionRect(*scene_, Rect(105, 52, 115, 55), 1), 2);
    // d now sits in slot 0, so it comes before b in slot 1.
    EXPECT_EQ(Found(), (std::vector<asIScriptObject*>{d, b}));
    // update_rectangle moves it, set_type changes what finds it.
    right->update_rectangle(Rect(0, 0, 1, 1), -500, -500);
    right->set_type(7);
    EXPECT_EQ(right->get_type(), 7u);
    EXPECT_EQ(GetCollisionRect(*scene_, Rect(-500, -500, -499, -499), 7), 1);

    // The last release takes a shape out of the grid.
    right->Release();
    EXPECT_EQ(scene_->Collisions().Slots()[1], nullptr);
    EXPECT_EQ(GetCollisionRect(*scene_, Rect(-500, -500, -499, -499), 7), 0);
    // left was removed but still held, while other and reused are still in the grid. Releasing all
    // three empties the grid, so a query over everything finds none.
    for (qo_collision_shape* shape : {left, other, reused})
        shape->Release();
    EXPECT_EQ(GetCollisionRect(*scene_, Rect(-1000, -1000, 1000, 1000), 1), 0);
}

TEST_F(Collisions, LevelReloadsAndBackupLoadsEmptyTheShapeList)
{
    using Reload = void (*)(qo_scene&);
    // ReloadLevel and LoadBackup are each checked with a fresh shape.
    for (Reload reload : {Reload(&ReloadLevel), Reload(&LoadBackup)})
    {
        qo_collision_shape* shape = AddCollision(*scene_, Thing(), Rect(0, 0, 10, 10), 0, 0, 1);
        ASSERT_EQ(GetCollisionRect(*scene_, Rect(0, 0, 10, 10), 1), 1);
        reload(*scene_);
        // The script's shape stays alive, in no list.
        EXPECT_EQ(shape->Grid(), nullptr);
        EXPECT_EQ(GetCollisionRect(*scene_, Rect(0, 0, 10, 10), 1), 0);
        shape->Release();
    }
}

TEST_F(Collisions, AShapeOutlivingItsEntityOrItsSceneHandsOutNothingFreed)
{
    asIScriptObject* owner = Thing();
    qo_collision_shape* shape = AddCollision(*scene_, owner, Rect(0, 0, 10, 10), 0, 0, 1);
    ASSERT_EQ(GetCollisionRect(*scene_, Rect(0, 0, 10, 10), 1), 1);
    // The entity goes between the query and the read: its entry reads null.
    Drop(owner);
    EXPECT_EQ(GetCollisionIndex(*scene_, 0), nullptr);
    // Once the entity's last reference is released, the shape's owner reads null as well.
    EXPECT_EQ(shape->Owner(), nullptr);
    // Later queries pass over the orphaned shape.
    EXPECT_EQ(GetCollisionRect(*scene_, Rect(0, 0, 10, 10), 1), 0);

    // The scene goes first: the shape is detached, and removing or releasing it is still safe.
    asIScriptObject* survivor = Thing();
    qo_collision_shape* kept = AddCollision(*scene_, survivor, Rect(0, 0, 10, 10), 0, 0, 1);
    // exchange nulls scene_ first, so the fixture's destructor does not release the scene again.
    std::exchange(scene_, nullptr)->Release();
    EXPECT_EQ(kept->Grid(), nullptr);
    kept->remove();
    kept->Release();
    // The first shape, whose scene is now gone too, is released only here.
    shape->Release();
}

TEST_F(Collisions, ResultsStopAtTheListsCapacity)
{
    asIScriptObject* owner = Thing();
    std::vector<qo_collision_shape*> shapes;
    // All 4100 shapes overlap the query, because dx is 0, 1 or 2, so each spans at least x 2..10.
    // Yet the results hold only 4096.
    for (int i = 0; i < 4100; ++i)
        shapes.push_back(AddCollision(*scene_, owner, Rect(0, 0, 10, 10), float(i % 3), 0, 1));
    EXPECT_EQ(GetCollisionRect(*scene_, Rect(5, 5, 6, 6), 1), 4096);
    EXPECT_EQ(GetCollisionIndex(*scene_, 4095), owner);
    // This releases the reference that GetCollisionIndex added above, while objects_ still holds
    // the first one.
    owner->Release();
    for (qo_collision_shape* shape : shapes)
        shape->Release();
}

TEST_F(Collisions, EntriesAreReadOnlyAsTheirOwnKind)
{
    qo_prop* prop = new qo_prop();
    prop->x = 10;
    prop->y = 10;
    // The segment holds the only reference.
    scene_->Segments()->FindSegment(0, 0)->AddProp(prop);
    prop->Release();
    asIScriptObject* owner = Thing();
    qo_collision_shape* shape = AddCollision(*scene_, owner, Rect(0, 0, 10, 10), 0, 0, 1);

    // Without a sprite the prop at (10, 10) covers one 48-pixel tile, 10..58 on both axes, so the
    // query at 20..21 finds it.
    ASSERT_EQ(GetPropCollisionRect(*scene_, Rect(20, 20, 21, 21)), 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(GetCollisionIndex(*scene_, 0), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "PROP COLLISION IS NOT CORRECT TYPE!!!!!!!!!!\n");
    qo_prop* found = GetPropCollisionIndex(*scene_, 0);
    EXPECT_EQ(found, prop);
    // Indexes past the count and negative indexes both give null.
    EXPECT_EQ(GetPropCollisionIndex(*scene_, 1), nullptr);
    EXPECT_EQ(GetPropCollisionIndex(*scene_, -1), nullptr);

    // A prop taken out of its segment after the query is still a valid answer until the next one.
    scene_->Segments()->FindSegment(0, 0)->RemoveProp(prop);
    // This releases the reference from the first read. The result list still holds the prop, so a
    // second read yields it with its fields intact.
    found->Release();
    found = GetPropCollisionIndex(*scene_, 0);
    EXPECT_EQ(found->x, 10.0f);
    found->Release();

    // A shape query replaces the prop results, so the list now holds a shape entry, which the prop
    // reader refuses.
    ASSERT_EQ(GetCollisionRect(*scene_, Rect(0, 0, 10, 10), 1), 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(GetPropCollisionIndex(*scene_, 0), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "PROP COLLISION IS NOT CORRECT TYPE!!!!!!!!!!\n");
    shape->Release();
}

TEST(PropPicking, TheDrawnBoxFollowsRotationScaleZoomAndParallax)
{
    qo_prop* prop = new qo_prop();
    struct Case
    {
        const char* what;
        float x, y, rotation, scaleX, scaleY;
        camera view;
        float parallax, layerScale;
        qo_rectangle box;
    };
    // Worked cases: x 10, y 20 and a 48 tile give left 10, top 20, right 58, bottom 68. Doubling
    // scale_x widens the box to 96. A quarter turn puts the 96 along y and the 48 to the left of
    // x, so left is -48 and right is 0.
    const Case cases[] = {
        {"no sprite: one tile from its position", 10, 20, 0, 1, 1, {0, 0, 1, 0}, 1, 1, {20, 10, 68, 58}},
        {"scaled twice as wide", 0, 0, 0, 2, 1, {0, 0, 1, 0}, 1, 1, {0, 0, 48, 96}},
        {"a quarter turn swaps width and height", 0, 0, 90, 2, 1, {0, 0, 1, 0}, 1, 1, {0, -48, 96, 0}},
        {"camera, zoom and a backdrop layer", 120, 60, 0, 1, 1, {100, 50, 2, 0}, 4, 0.5f, {10, 20, 202, 212}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        prop->x = c.x;
        prop->y = c.y;
        prop->rotation = c.rotation;
        prop->scale_x = c.scaleX;
        prop->scale_y = c.scaleY;
        // A prop without a sprite covers one tile from its position.
        const qo_rectangle box =
            PropViewBox(*prop, {0.0f, 0.0f, 48.0f, 48.0f}, c.view, c.parallax, c.layerScale);
        EXPECT_NEAR(box.top, c.box.top, 0.01);
        EXPECT_NEAR(box.left, c.box.left, 0.01);
        EXPECT_NEAR(box.bottom, c.box.bottom, 0.01);
        EXPECT_NEAR(box.right, c.box.right, 0.01);
    }
    prop->Release();
}

TEST_F(Collisions, PropsArePickedWhereTheyAreDrawn)
{
    // A prop in a resident segment, turned a quarter and stretched: drawn over x -48 .. 0, y 0 .. 96.
    qo_prop* turned = new qo_prop();
    turned->rotation = 90;
    turned->scale_x = 2;
    turned->layer_group = 19;
    scene_->Segments()->FindSegment(0, 0)->AddProp(turned);
    turned->Release();
    // A backdrop prop kept by its level block, on a layer drawn at half scale.
    qo_prop* backdrop = new qo_prop();
    backdrop->x = 120;
    backdrop->y = 60;
    backdrop->layer_group = 3;
    // Unlike turned, the backdrop goes into the level block's contents rather than into a resident
    // segment.
    scene_->Segments()->Store().LevelBlock(0, 0).Contents().AddProp(backdrop);
    backdrop->Release();
    // Layer 3 is the backdrop's layer_group, so only the backdrop is drawn at half scale.
    scene_->set_layer_scale(3, 0.5f);

    struct Case
    {
        const char* what;
        camera view;
        qo_rectangle query;
        std::vector<qo_prop*> found;
    };
    // Each expected list is in the order the reads return the props.
    const Case cases[] = {
        {"below the turned prop", {0, 0, 1, 0}, Rect(-40, 80, -30, 90), {turned}},
        {"where it would be unturned", {0, 0, 1, 0}, Rect(10, 10, 20, 20), {}},
        {"both", {0, 0, 1, 0}, Rect(-10, 10, 100, 60), {turned, backdrop}},
        {"backdrop seen through the zoomed camera", {100, 50, 2, 0}, Rect(200, 100, 201, 101), {backdrop}},
        {"just past the backdrop's zoomed box", {100, 50, 2, 0}, Rect(207, 100, 210, 101), {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The camera is set before each query, because the query tests each prop's drawn box,
        // which depends on the view.
        scene_->set_camera(c.view);
        const int32_t count = GetPropCollisionRect(*scene_, c.query);
        std::vector<qo_prop*> found;
        for (int32_t i = 0; i < count; ++i)
        {
            found.push_back(GetPropCollisionIndex(*scene_, i));
            // Each read adds a reference. Releasing it at once leaves the segment and the block as
            // the holders.
            found.back()->Release();
        }
        EXPECT_EQ(found, c.found);
    }
    // A level-less scene has no props to pick.
    qo_scene* summary = new qo_scene({}, 21, 25, "");
    EXPECT_EQ(GetPropCollisionRect(*summary, Rect(-1000, -1000, 1000, 1000)), 0);
    summary->Release();
}

TEST_F(Collisions, ScriptsQueryTheSceneAndReadTileCollisionsByValue)
{
    // Registering the world must have produced no messages before this script is compiled.
    EXPECT_EQ(script_.registrationMessages(), "");
    ASSERT_TRUE(script_.Compile(R"(
        class thing { int n; }
        string probe(qo_scene@ s)
        {
            qo_rectangle q;
            q.left = 0; q.top = 0; q.right = 10; q.bottom = 10;
            string r = s.get_collision_rect(q, 1) + " " + s.get_prop_collision_rect(q);
            s.set_tile(0, 2, 19, true, 0, 1, 1, 0);
            tile_collision c = s.collision_ground(10, 60, 30, 100);
            r += " / " + (c.is_solid ? "solid" : "empty") + " " + c.outside_y + " " + c.type + " " + c.angle;
            tile_collision ray = s.ray_cast_tiles(24, 0, 24, 200);
            r += " / " + ray.x + " " + ray.y + " " + ray.outside_x + " " + ray.outside_y;
            return r;
        }
    )")) << script_.messages();
    // Passes the fixture's scene as the script's only argument.
    ASSERT_EQ(script_.Run("string probe(qo_scene@)", [this](AngelScript::asIScriptContext* context)
                          { context->SetArgObject(0, scene_); }),
              "");
    EXPECT_EQ(script_.ReturnedString(), "0 0 / solid 96 0 0 / 0 2 24 96");
}
TEST_F(EntityWorld, ScriptsGiveEntitiesShapesAndFindTheirOwners)
{
    ASSERT_TRUE(script_.Compile(std::string(kThingSource) + R"(
        qo_collision_shape@ kept;
        qo_rectangle box(float left, float top, float right, float bottom)
        {
            qo_rectangle r;
            r.left = left; r.top = top; r.right = right; r.bottom = bottom;
            return r;
        }
        string found(qo_scene@ s, int type)
        {
            int n = s.get_collision_rect(box(0, 0, 200, 20), type);
            string r = n + ":";
            for (int i = 0; i < n; i++)
            {
                thing@ t = cast<thing>(s.get_collision_index(i));
                r += " " + t.x;
            }
            return r;
        }
        string run(qo_scene@ s)
        {
            thing a(10, 10);
            thing b(100, 10);
            qo_collision_shape@ sa = s.add_collision(a.self, box(-5, -5, 5, 5), a.x, a.y, 1);
            qo_collision_shape@ sb = s.add_collision(b.self, box(-5, -5, 5, 5), b.x, b.y, 1);
            string r = found(s, 1);
            r += " / " + s.remove_collision(a.self, 1) + " " + found(s, 1);
            sb.type = 2;
            r += " / " + found(s, 1) + " " + found(s, 2);
            sa.remove();
            r += " / " + found(s, 1);
            @kept = sb;
            return r;
        }
        string later(qo_scene@ s)
        {
            return found(s, 2) + " " + (s.collision_index[0] is null ? "null" : "entity");
        }
    )")) << script_.messages();
    // Each run receives the scene the fixture built.
    auto passScene = [this](AngelScript::asIScriptContext* context) { context->SetArgObject(0, scene_); };
    ASSERT_EQ(script_.Run("string run(qo_scene@)", passScene), "");
    // Reading the string: both shapes are found. remove_collision(a.self, 1) gives 0 and both are
    // still found. After sb.type = 2, each type finds one shape, and after sa.remove(), type 1
    // finds none.
    EXPECT_EQ(script_.ReturnedString(), "2: 10 100 / 0 2: 10 100 / 1: 10 1: 100 / 0:");
    // The entities were the run's locals: once collected, the shape a global still holds finds nobody.
    script_.context()->Unprepare();
    script_.engine()->GarbageCollect(AngelScript::asGC_FULL_CYCLE);
    ASSERT_EQ(script_.Run("string later(qo_scene@)", passScene), "");
    // kept still holds b's shape at type 2, but its owner is gone, so the query finds none and
    // index 0 reads null.
    EXPECT_EQ(script_.ReturnedString(), "0: null");
}
} // namespace
