/*
 * Tests of qo_scene built with default services, so no renderer, audio or script engine is
 * attached and only the world side runs. A small owning wrapper releases each scene at scope end
 * unless it was dropped, which lets tests watch what CurrentScene reports as named and unnamed
 * scenes come and go. The cases cover a scene made with an empty name, how camera positions pick
 * the segment window, the wind fluid's obstacle grid, layer settings given out-of-range indexes,
 * the capped filth change list, and a scene left after ReleaseAllReferences.
 */
#include "graphics/render_scene.h"
#include "world/particles/fluid.h"
#include "world/scene/scene.h"
#include "world/scene/scene_registry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// A scene without renderer, audio or script engine: the world parts are all real.
class Scene
{
public:
    // Every scene here has 25 sub-layers; only the layer count varies, with 21 as the default.
    explicit Scene(const std::string& name, uint32_t layers = 21) : scene_(new qo_scene({}, layers, 25, name))
    {
    }
    ~Scene()
    {
        if (scene_ != nullptr)
            scene_->Release();
    }
    qo_scene* operator->() const { return scene_; }
    qo_scene* get() const { return scene_; }
    // Releases at once and nulls the pointer, so the destructor does not release the same scene a
    // second time.
    void Drop() { std::exchange(scene_, nullptr)->Release(); }

private:
    qo_scene* scene_;
};

TEST(Scene, AnEmptyNameMakesALevelLessSceneThatAnswersNeutrally)
{
    Scene level("level");
    Scene summary("");
    // The named scene stays current although the unnamed one was created after it: an empty name
    // does not take the current slot.
    EXPECT_EQ(CurrentScene(), level.get());
    EXPECT_EQ(summary->Segments(), nullptr);
    summary->set_camera({1000.0f, 1000.0f, 1.0f, 0.0f});
    summary->update();
    summary->process_pending();
    // With no segments the tile write is dropped, so the read below sees an empty cell.
    summary->set_tile(0, 0, 19, true, 0, 1, 1, 0);
    EXPECT_FALSE(summary->get_tile(0, 0, 19).is_solid());
    summary->set_segment_level_uid(0, 0, 5);
    EXPECT_EQ(summary->get_segment_level_uid(0, 0), 0u);
    EXPECT_EQ(summary->get_level_stats(0).tile_edge_count, 0);
    // A level-less scene still has a render scene, but no wind fluid and no replay.
    EXPECT_NE(summary->RenderScene(), nullptr);
    EXPECT_EQ(summary->get_fluid_wind(), nullptr);
    EXPECT_EQ(summary->GetReplay(), nullptr);
    EXPECT_NE(level->GetReplay(), nullptr);
    EXPECT_NE(level->Segments(), nullptr);
}

TEST(Scene, TheLastNamedSceneIsCurrentUntilItGoes)
{
    Scene first("first");
    EXPECT_EQ(CurrentScene(), first.get());
    {
        Scene second("second");
        EXPECT_EQ(CurrentScene(), second.get());
        // The first one keeps working.
        first->update();
        first->set_tile(0, 0, 19, true, 0, 1, 1, 0);
        EXPECT_TRUE(first->get_tile(0, 0, 19).is_solid());
    }
    // Once the second scene goes, nothing is current, even though the first one is still alive.
    EXPECT_EQ(CurrentScene(), nullptr);
}

TEST(Scene, CameraPositionsMapToSegmentColumns)
{
    Scene scene("level");
    // A new scene looks at the origin, unzoomed and unturned, so its window is centred on segment 0.
    const camera start = scene->get_camera();
    EXPECT_EQ(start.x, 0.0f);
    EXPECT_EQ(start.y, 0.0f);
    EXPECT_EQ(start.zoom, 1.0f);
    EXPECT_EQ(start.rotation, 0.0f);
    scene->update();
    // The segment window starts 15 segments before the camera's segment, so X0() + 15 recovers the
    // camera's column.
    EXPECT_EQ(scene->Segments()->X0() + 15, 0);
    EXPECT_EQ(scene->Segments()->Y0() + 15, 0);

    struct Case
    {
        float x;
        int32_t column;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    // Segments are 768 units wide: 767 is column 0, 768 is 1, 1535.9 is still 1, -768 is -1 and
    // -769 is -2. -1 gives -1 but -0.5 gives 0, NaN lands on 0 and infinity yields a finite
    // column.
    const Case cases[] = {{-1.0f, -1},  {-0.5f, 0}, {767.0f, 0},   {768.0f, 1},        {-769.0f, -2},
                          {1535.9f, 1}, {nan, 0},   {-768.0f, -1}, {infinity, 1302083}};
    for (const Case& c : cases)
    {
        scene->set_camera({c.x, c.x, 1.0f, 0.0f});
        scene->update();
        scene->process_pending();
        EXPECT_EQ(scene->Segments()->X0() + 15, c.column) << c.x;
        EXPECT_EQ(scene->Segments()->Y0() + 15, c.column) << c.x;
    }
}

TEST(Scene, FullSquaresAroundTheCameraAreTheWindsObstacles)
{
    Scene scene("level");
    qo_fluid* wind = scene->get_fluid_wind();
    ASSERT_NE(wind, nullptr);
    wind->Release();
    // Camera in tile (-30, 5): the wind covers columns -54 .. -7 and rows -11 .. 20.
    scene->set_camera({-30.0f * 48.0f + 1.0f, 5.0f * 48.0f + 47.0f, 1.0f, 0.0f});
    scene->update();
    const FluidWindow& window = scene->Fluid()->window;
    // Left and top are the first covered column and row; right and bottom are one past the last,
    // so -6 is the first column outside.
    EXPECT_EQ(window.left, -54);
    EXPECT_EQ(window.right, -6);
    EXPECT_EQ(window.top, -11);
    EXPECT_EQ(window.bottom, 21);

    scene->set_tile(-54, -11, 19, true, 0, 1, 1, 0); // a full square at the window's corner
    scene->set_tile(-7, 20, 19, true, 0, 1, 1, 0);   // and at the opposite one
    scene->set_tile(-30, 5, 19, true, 17, 1, 1, 0);  // a 45-degree slope
    scene->set_tile(-29, 5, 19, true, 1, 1, 1, 0);   // a 26-degree slope
    scene->set_tile(-28, 5, 19, false, 0, 1, 1, 0);  // not solid
    scene->set_tile(-28, 6, 5, true, 0, 1, 1, 0);    // another layer
    scene->set_tile(-6, 5, 19, true, 0, 1, 1, 0);    // outside the window
    scene->update();
    int obstacles = 0;
    for (int row = 0; row < qo_fluid::kHeight; ++row)
        for (int column = 0; column < qo_fluid::kWidth; ++column)
            obstacles += scene->Fluid()->IsSolid(column, row) ? 1 : 0;
    // Only the two full squares count: slopes, a cell that is not solid, a cell on another layer
    // and one outside the window make no obstacle.
    EXPECT_EQ(obstacles, 2);
    EXPECT_TRUE(scene->Fluid()->IsSolid(-54, -11));
    EXPECT_TRUE(scene->Fluid()->IsSolid(-7, 20));

    // The obstacles follow the tiles: a cleared tile is open again.
    scene->set_tile(-54, -11, 19, false, 0, 0, 0, 0);
    scene->update();
    EXPECT_FALSE(scene->Fluid()->IsSolid(-54, -11));
}

TEST(Scene, LayerScaleSetsTheParallaxOfBackdropLayersOnly)
{
    Scene scene("level");
    scene->set_layer_scale(3, 0.5f);
    scene->set_layer_scale(6, 0.5f);
    // A scale of 0.5 on backdrop layer 3 gives a parallax of 4, while layer 6 keeps a parallax of
    // 1; the stored scale still reads back as 0.5.
    EXPECT_EQ(scene->RenderScene()->Layer(3).parallax, 4.0f);
    EXPECT_EQ(scene->RenderScene()->Layer(6).parallax, 1.0f);
    EXPECT_EQ(scene->get_layer_scale(3), 0.5f);

    // Layers past the scene's count are ignored rather than landing on the last one.
    scene->set_layer_scale(20, 2.0f);
    scene->set_layer_scale(21, 3.0f);
    scene->set_layer_visible(4000000000u, false);
    scene->set_layer_fog(21, 7);
    // Layer 20 is the last of 21 and takes its scale; layer 21 is ignored and reads back as 0.
    EXPECT_EQ(scene->get_layer_scale(20), 2.0f);
    EXPECT_EQ(scene->get_layer_scale(21), 0.0f);
    // The fog given to layer 21 does not land on layer 20.
    EXPECT_EQ(scene->RenderScene()->Layer(20).fog, 0u);

    scene->set_layer_visible(2, false);
    scene->set_layer_fog(2, 5);
    EXPECT_EQ(scene->RenderScene()->Layer(2).visible, 0);
    EXPECT_EQ(scene->RenderScene()->Layer(2).fog, 5u);
}

TEST(Scene, TheFilthChangeListKeepsTheFirst128)
{
    Scene scene("level");
    EXPECT_EQ(scene->get_filth_change_count(), 0);
    for (int32_t i = 1; i <= 130; ++i)
    {
        scene->RecordFilthChange(i, {float(i), -float(i)});
    }
    // The list stops at 128 entries: changes 129 and 130 are dropped, not shifted in.
    EXPECT_EQ(scene->get_filth_change_count(), 128);
    EXPECT_EQ(scene->get_filth_change_index(0), 1);
    EXPECT_EQ(scene->get_filth_change_index(127), 128);
    // Each change was recorded at (i, -i), so the last kept entry sits at y = -128.
    EXPECT_EQ(scene->get_filth_change_position(127).y, -128.0f);
    for (int32_t outside : {-1, 128, 1000})
    {
        // An index outside 0 to 127 answers 0 and the origin.
        EXPECT_EQ(scene->get_filth_change_index(outside), 0);
        EXPECT_EQ(scene->get_filth_change_position(outside).x, 0.0f);
        EXPECT_EQ(scene->get_filth_change_position(outside).y, 0.0f);
    }
}

TEST(Scene, SceneWithoutItsReferencesIsInert)
{
    // What the collector leaves of a scene in a cycle before its last release.
    Scene scene("level");
    scene->ReleaseAllReferences(nullptr);
    // After the references are released, getters answer null or zero and setters do nothing.
    EXPECT_EQ(scene->get_render_scene(), nullptr);
    EXPECT_EQ(scene->get_audio_scene(), nullptr);
    EXPECT_EQ(scene->Segments(), nullptr);
    scene->update();
    scene->set_layer_scale(1, 2.0f);
    scene->set_star_scale_top(2.0f);
    EXPECT_EQ(scene->get_star_scale_top(), 0.0f);
    EXPECT_FALSE(scene->get_tile(0, 0, 19).is_solid());
}
} // namespace
