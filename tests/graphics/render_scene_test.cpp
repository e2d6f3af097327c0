/*
 * Covers qo_render_scene from the queueing side. It checks which bucket a layer and sub-layer map
 * to, culling of boxes wholly outside clip space, the camera and per-layer parallax, fog and
 * visibility, and screen-mapped texture coordinates. It also covers the shared chunk pool, the
 * renderer's scene table and reference counts, clamping of script-supplied counts, and what the
 * draw helpers and trail markers queue. Boxes keyed kKeyScreenSpace are given directly in clip
 * space; other boxes are in world units and pass through the scene's camera.
 */
#include "tests/graphics/renderer_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
class RenderSceneTest : public ::testing::Test
{
protected:
    void SetUp() override { r.renderer->UpdateClientSize(); }

    // Every queued primitive of a bucket, in chain order.
    static std::vector<RenderPrimitive*> Bucket(const qo_render_scene& scene, uint32_t bucket)
    {
        std::vector<RenderPrimitive*> result;
        // Each chunk holds count used slots and links to the next chunk of the same bucket.
        for (PrimitiveChunk* chunk = scene.BucketHead(bucket); chunk != nullptr; chunk = chunk->next)
        {
            for (uint32_t i = 0; i < chunk->count; ++i)
            {
                result.push_back(&chunk->slots[i]);
            }
        }
        return result;
    }

    RecordingRenderer r; // 1200 x 800 client, 1200 x 675 view
};

TEST_F(RenderSceneTest, BucketIsSubLayersTimesLayerPlusSubLayerClampedToTheLast)
{
    struct Case
    {
        uint32_t layer, subLayer, bucket;
    };
    // With 3 layers and 2 sub-layers, bucket = layer × 2 + sub-layer, capped at 5. (1, 9) gives 11
    // and is clamped to 5. (0, 3) gives 3, so it spills into layer 1's first bucket rather than
    // being clamped within layer 0.
    const Case cases[] = {{0, 0, 0}, {0, 1, 1}, {1, 0, 2}, {2, 1, 5}, {7, 1, 5}, {1, 9, 5}, {0, 3, 3}};
    for (const Case& c : cases)
    {
        // A new scene each case, so only that case's primitive is in the buckets.
        qo_render_scene* scene = r.AddScene(3, 2);
        ASSERT_EQ(scene->BucketCount(), 6u);
        ASSERT_NE(scene->QueuePrimitive(ClipBox(-0.5f, -0.5f, 0.5f, 0.5f, MakeKey(0, 0, kKeyScreenSpace)),
                                        c.layer, c.subLayer),
                  nullptr);
        for (uint32_t b = 0; b < 6; ++b)
        {
            EXPECT_EQ(Bucket(*scene, b).size(), b == c.bucket ? 1u : 0u)
                << "layer " << c.layer << " sub-layer " << c.subLayer << " bucket " << b;
        }
    }
}

TEST_F(RenderSceneTest, WhollyOffScreenQuadsAreDropped)
{
    struct Case
    {
        float x1, y1, x2, y2;
        bool kept;
    };
    // Clip space runs -1..1 on both axes. A box touching the edge at exactly 1.0 or -1.0 is kept,
    // one starting 0.01 beyond it is dropped, and one covering the whole view is kept.
    const Case cases[] = {
        {1.01f, 0, 2, 0.5f, false},   {-2, 0, -1.01f, 0.5f, false}, {0, 1.01f, 0.5f, 2, false},
        {0, -2, 0.5f, -1.01f, false}, {1.0f, 0, 2, 0.5f, true},     {-2, -2, -1.0f, -1.0f, true},
        {-3, -3, 3, 3, true},
    };
    qo_render_scene* scene = r.AddScene(1, 1);
    for (const Case& c : cases)
    {
        const bool kept =
            scene->QueuePrimitive(ClipBox(c.x1, c.y1, c.x2, c.y2, MakeKey(0, 0, kKeyScreenSpace)), 0, 0) !=
            nullptr;
        EXPECT_EQ(kept, c.kept) << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2;
    }
}

TEST_F(RenderSceneTest, FactoryCameraPutsWorldOriginAtTheViewCentreOneUnitAPixel)
{
    qo_render_scene* scene = r.AddScene(1, 1);
    // 600 units right and 337.5 down reach the view's corner: clip (1, 1), the view texture's first row,
    // which the composition shows at the bottom of the screen.
    RenderPrimitive* queued = scene->QueuePrimitive(ClipBox(0, 0, 600, 337.5f, 0), 0, 0);
    ASSERT_NE(queued, nullptr);
    EXPECT_FLOAT_EQ(queued->vertices[0].position[0], 0.0f);
    EXPECT_FLOAT_EQ(queued->vertices[0].position[1], 0.0f);
    EXPECT_FLOAT_EQ(queued->vertices[2].position[0], 1.0f);
    EXPECT_FLOAT_EQ(queued->vertices[2].position[1], 1.0f);
}

TEST_F(RenderSceneTest, CameraAndParallaxScaleTheTransform)
{
    qo_render_scene* scene = r.AddScene(2, 1);
    scene->SetCamera(300, -100, 2.0f, 45.0f);
    scene->Layer(1).parallax = 0.5f;
    // Layer 0: (300, -100) is the centre; zoom 2 doubles distances.
    RenderPrimitive* near = scene->QueuePrimitive(ClipBox(300, -100, 450, 0, 0), 0, 0);
    ASSERT_NE(near, nullptr);
    EXPECT_NEAR(near->vertices[0].position[0], 0.0f, 1e-6);
    EXPECT_NEAR(near->vertices[0].position[1], 0.0f, 1e-6);
    EXPECT_NEAR(near->vertices[2].position[0], 150 * 2 / 600.0f, 1e-6);
    EXPECT_NEAR(near->vertices[2].position[1], 100 * 2 / 337.5f, 1e-6);
    // Layer 1 at parallax 0.5: translation and matrix both halved.
    RenderPrimitive* far = scene->QueuePrimitive(ClipBox(300, -100, 450, 0, 0), 1, 0);
    ASSERT_NE(far, nullptr);
    EXPECT_NEAR(far->vertices[0].position[0], 0.0f, 1e-6);
    // At parallax 0.5 the same corner reaches 150 × 2 × 0.5 / 600 = 0.25.
    EXPECT_NEAR(far->vertices[2].position[0], 150 / 600.0f, 1e-6);
    EXPECT_NEAR(far->vertices[2].position[1], 100 / 337.5f, 1e-6);
    // Rotation is kept but not applied.
    EXPECT_EQ(scene->GetCamera().rotation, 45.0f);
}

TEST_F(RenderSceneTest, LayerFogAndVisibilityApplyToQueuedQuads)
{
    qo_render_scene* scene = r.AddScene(2, 1);
    scene->Layer(0).fog = 0x80112233;
    RenderPrimitive source = ClipBox(-0.5f, -0.5f, 0.5f, 0.5f, MakeKey(0, 0, kKeyScreenSpace));
    source.fog = 0x00FFFFFF;
    RenderPrimitive* queued = scene->QueuePrimitive(source, 0, 0);
    ASSERT_NE(queued, nullptr);
    // The layer's fog replaces the primitive's own 0x00FFFFFF, and the queued copy starts
    // unlinked.
    EXPECT_EQ(queued->fog, 0x80112233u);
    EXPECT_EQ(queued->link, nullptr);
    queued = scene->QueuePrimitive(source, 1, 0);
    ASSERT_NE(queued, nullptr);
    // Layer 1 was never given fog, yet its zero still replaces the source value.
    EXPECT_EQ(queued->fog, 0u);

    scene->Layer(1).visible = 0;
    // A hidden layer refuses the primitive and leaves what was already queued in place.
    EXPECT_EQ(scene->QueuePrimitive(source, 1, 0), nullptr);
    EXPECT_EQ(Bucket(*scene, 1).size(), 1u);
}

TEST_F(RenderSceneTest, ScreenMappedCoordinatesFollowTheTransformedPosition)
{
    qo_render_scene* scene = r.AddScene(1, 1);
    RenderPrimitive* queued = scene->QueuePrimitive(
        ClipBox(-0.5f, -1.0f, 0.5f, 0.0f, MakeKey(0, 10, kKeyScreenSpace | kKeyScreenMapped)), 0, 0);
    ASSERT_NE(queued, nullptr);
    // Screen-mapped coordinates are u = (x + 1) / 2 and v = (1 − y) / 2 of the clip position. So x
    // −0.5 gives 0.25, x 0.5 gives 0.75, y −1 gives 1.0 and y 0 gives 0.5.
    EXPECT_FLOAT_EQ(queued->vertices[0].texcoord0[0], 0.25f);
    EXPECT_FLOAT_EQ(queued->vertices[0].texcoord0[1], 1.0f);
    EXPECT_FLOAT_EQ(queued->vertices[2].texcoord0[0], 0.75f);
    EXPECT_FLOAT_EQ(queued->vertices[2].texcoord0[1], 0.5f);
}

TEST_F(RenderSceneTest, PoolHoldsFourThousandNinetyFiveChunksOfSixteen)
{
    qo_render_scene* scene = r.AddScene(1, 3);
    const RenderPrimitive box = ClipBox(-0.5f, -0.5f, 0.5f, 0.5f, MakeKey(0, 0, kKeyScreenSpace));
    // 17 in bucket 0 take two chunks; bucket 1 fills the rest of the pool.
    for (int i = 0; i < 17; ++i)
    {
        ASSERT_NE(scene->QueuePrimitive(box, 0, 0), nullptr);
    }
    const uint32_t remaining = (kChunkCount - 2) * kChunkSlots;
    // Every remaining chunk goes to bucket 1, filled to its last slot.
    for (uint32_t i = 0; i < remaining; ++i)
    {
        ASSERT_NE(scene->QueuePrimitive(box, 0, 1), nullptr) << i;
    }
    EXPECT_EQ(r.renderer->Pool().Taken(), kChunkCount);
    // Bucket 0's second chunk still has room; a full bucket or a new one cannot get a chunk.
    EXPECT_NE(scene->QueuePrimitive(box, 0, 0), nullptr);
    EXPECT_EQ(scene->QueuePrimitive(box, 0, 1), nullptr);
    EXPECT_EQ(scene->QueuePrimitive(box, 0, 2), nullptr);
    EXPECT_EQ(Bucket(*scene, 0).size(), 18u);

    // ResetQueues empties the buckets and returns their chunks to the pool, so bucket 1 can queue
    // again.
    r.renderer->ResetQueues();
    EXPECT_EQ(scene->BucketHead(0), nullptr);
    EXPECT_NE(scene->QueuePrimitive(box, 0, 1), nullptr);
}

TEST_F(RenderSceneTest, ScenesOutsideTheRendererQueueNothing)
{
    // Built directly and never added to the renderer, so queueing is refused. Release drops the
    // one reference taken at construction.
    auto* scene = new qo_render_scene(r.renderer.get(), nullptr, 1, 1);
    EXPECT_EQ(scene->QueuePrimitive(ClipBox(-0.5f, -0.5f, 0.5f, 0.5f, MakeKey(0, 0, kKeyScreenSpace)), 0, 0),
              nullptr);
    scene->Release();
}

TEST_F(RenderSceneTest, RendererTableAddsOnceHoldsAReferenceAndStopsAtThirtyTwo)
{
    auto* scene = new qo_render_scene(r.renderer.get(), nullptr, 1, 1);
    EXPECT_TRUE(r.renderer->AddScene(scene));
    EXPECT_FALSE(r.renderer->AddScene(scene));
    EXPECT_EQ(r.renderer->SceneCount(), 1u);
    // Two references: the one from construction and the one the renderer took on the first add.
    EXPECT_EQ(scene->RefCount(), 2u);
    scene->Release(); // the script's reference; the renderer's keeps it alive
    EXPECT_EQ(scene->RefCount(), 1u);
    for (uint32_t i = 1; i < kMaxRenderScenes; ++i)
    {
        qo_render_scene* added = r.AddScene(1, 1);
        // Each added scene takes the next depth slot, in the order added.
        EXPECT_EQ(added->DepthSlot(), i);
    }
    auto* extra = new qo_render_scene(r.renderer.get(), nullptr, 1, 1);
    // The table is full at kMaxRenderScenes, so the extra scene is refused and its creator must
    // release it.
    EXPECT_FALSE(r.renderer->AddScene(extra));
    EXPECT_EQ(r.renderer->SceneCount(), kMaxRenderScenes);
    extra->Release();
}

TEST_F(RenderSceneTest, ScriptCountsAreClampedToWhatCanBeAllocated)
{
    auto* empty = new qo_render_scene(r.renderer.get(), nullptr, 0, 0);
    // Zero counts still yield one bucket.
    EXPECT_EQ(empty->BucketCount(), 1u);
    empty->Release();
    auto* huge = new qo_render_scene(r.renderer.get(), nullptr, 0xFFFFFFFF, 0xFFFFFFFF);
    EXPECT_LE(huge->BucketCount(), qo_render_scene::kMaxBuckets);
    // Even with 0xFFFFFFFF for both counts, the bucket count stays within kMaxBuckets and still
    // equals layers × sub-layers, so the clamped counts multiply without wrapping.
    EXPECT_EQ(huge->BucketCount(), huge->LayerCount() * huge->SubLayerCount());
    huge->Release();
}

TEST_F(RenderSceneTest, RectanglesAndLinesAreFlatTintedTranslucentBoxes)
{
    qo_render_scene* scene = r.AddScene(1, 1);
    // Opaque white still ends up tinted and translucent, because flat-colour mode always sets both
    // flags.
    scene->DrawRectangle(0, 0, -100, -50, 100, 50, 0, 0xFFFFFFFF);
    scene->DrawLine(0, 0, 0, 0, 100, 0, 4, 0xFF00FF00);
    const auto queued = Bucket(*scene, 0);
    ASSERT_EQ(queued.size(), 2u);
    for (const RenderPrimitive* p : queued)
    {
        EXPECT_EQ(KeyMode(p->key), kModeFlatColour);
        EXPECT_EQ(KeyFlags(p->key), kKeyTinted | kKeyTranslucent);
    }
    EXPECT_FLOAT_EQ(queued[0]->vertices[0].position[0], -100 / 600.0f);
    EXPECT_FLOAT_EQ(queued[0]->vertices[2].position[1], 50 / 337.5f);
    // The line runs from (0, 0) to (100, 0) and is 4 units thick.
    EXPECT_NEAR(queued[1]->vertices[0].position[0], 0.0f, 1e-6);
    // Thickness 4 puts the line's edges 2 units either side of y = 0, which is ±2 / 337.5 in clip
    // space.
    EXPECT_NEAR(queued[1]->vertices[0].position[1], -2 / 337.5f, 1e-6);
    EXPECT_NEAR(queued[1]->vertices[2].position[0], 100 / 600.0f, 1e-6);
    EXPECT_NEAR(queued[1]->vertices[2].position[1], 2 / 337.5f, 1e-6);
    // The green 0xFF00FF00 shows up as 1 in the second colour channel.
    EXPECT_FLOAT_EQ(queued[1]->vertices[0].texcoord1[1], 1.0f);
}

TEST_F(RenderSceneTest, GradientsCarryACornerColourPerVertex)
{
    qo_render_scene* scene = r.AddScene(1, 1);
    scene->DrawGradient(0, 0, -10, -10, 10, 10, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0x80FFFFFF);
    scene->DrawGradientDithered(0, 0, -10, -10, 10, 10, 0xFF000000, 0x00FFFFFF, 0x00FFFFFF, 0x00FFFFFF);
    const auto queued = Bucket(*scene, 0);
    ASSERT_EQ(queued.size(), 2u);
    const RenderPrimitive& flat = *queued[0];
    EXPECT_EQ(flat.key, MakeKey(0, kModeFlatColour, kKeyTinted | kKeyTranslucent));
    // Corner colours in vertex order: red, green, blue, then white with alpha 0x80 = 128/255.
    const float expected[4][4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 128 / 255.0f}};
    for (int v = 0; v < 4; ++v)
    {
        for (int c = 0; c < 4; ++c)
        {
            EXPECT_NEAR(flat.vertices[v].texcoord1[c], expected[v][c], 1e-6) << v << "," << c;
        }
    }
    // Dithered: the noise texture in screen-mapped mode; translucency follows the first colour only.
    const RenderPrimitive& dithered = *queued[1];
    // The first colour 0xFF000000 is opaque, so there is no translucent flag even though the other
    // three corners have alpha 0.
    EXPECT_EQ(dithered.key, MakeKey(r.renderer->NoiseTexture().index, kModeDitheredGradient,
                                    kKeyScreenMapped | kKeyTinted));
}

TEST_F(RenderSceneTest, GlassPanelQueuesBlurPanelAndFourOutlineLines)
{
    qo_render_scene* scene = r.AddScene(1, 1);
    scene->DrawRectangleGlass(0, 0, -60, -30, 60, 30, 0, 0x80FFFFFF);
    const auto queued = Bucket(*scene, 0);
    ASSERT_EQ(queued.size(), 6u);
    EXPECT_EQ(KeyMode(queued[0]->key), kModeBlur);
    // The blur reads the full view texture; the glass panel reads the half-size view texture.
    EXPECT_EQ(KeyTexture(queued[0]->key), r.renderer->ViewTexture().index);
    EXPECT_TRUE(queued[0]->IsTranslucent());
    // The blur box is 10 units larger than the panel.
    EXPECT_NEAR(queued[0]->vertices[0].position[0], -65 / 600.0f, 1e-6);
    EXPECT_EQ(KeyMode(queued[1]->key), kModeGlass);
    EXPECT_EQ(KeyTexture(queued[1]->key), r.renderer->HalfViewTexture().index);
    EXPECT_EQ(KeyFlags(queued[1]->key), kKeyScreenMapped | kKeyTranslucent);
    for (int i = 2; i < 6; ++i)
    {
        EXPECT_EQ(KeyMode(queued[i]->key), kModeFlatColour);
        // The four outlines are flat-colour lines with alpha 15/255.
        EXPECT_NEAR(queued[i]->vertices[0].texcoord1[3], 15 / 255.0f, 1e-6);
    }
    // The first outline runs along the top edge from corner 0 to corner 1.
    EXPECT_NEAR(queued[2]->vertices[0].position[0], -60 / 600.0f, 1e-6);
    EXPECT_NEAR(queued[2]->vertices[2].position[0], 60 / 600.0f, 1e-6);
}

TEST_F(RenderSceneTest, TrailMarkersGoToTheRememberedClampedLayer)
{
    qo_render_scene* scene = r.AddScene(2, 2);
    // On a 2 x 2 scene, layer 9 is clamped to 1. With sub-layer 1, the markers go to bucket 1 × 2
    // + 1 = 3.
    scene->BeginTrail(9, 1);
    EXPECT_EQ(scene->trailLayer, 1u);
    EXPECT_EQ(scene->trailSubLayer, 1u);
    // EndTrail takes no arguments and reuses the remembered layer and sub-layer.
    scene->EndTrail();
    const auto queued = Bucket(*scene, 3);
    ASSERT_EQ(queued.size(), 2u);
    EXPECT_EQ(queued[0]->key, MakeKey(0, kModeTrailBegin, 0));
    // The begin marker carries texture 0; the end marker carries the half-size view texture.
    EXPECT_EQ(queued[1]->key, MakeKey(r.renderer->HalfViewTexture().index, kModeTrailEnd, 0));
}
} // namespace
