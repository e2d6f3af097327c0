#include "tests/graphics/renderer_fixture.h"

#include <gtest/gtest.h>

namespace
{
class BuildBatchesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        r.renderer->UpdateClientSize();
        ASSERT_TRUE(r.renderer->DeviceReady());
    }

    // An opaque textured quad (white, mode 1) or a translucent flat one, marked by its left x.
    static RenderPrimitive Opaque(float x) { return Marked(x, MakeKey(7, kModeMain, kKeyScreenSpace)); }
    static RenderPrimitive Translucent(float x)
    {
        return Marked(x, MakeKey(0, kModeFlatColour, kKeyScreenSpace | kKeyTranslucent));
    }
    static RenderPrimitive Marked(float x, uint32_t key) { return ClipBox(x, -0.1f, x + 0.01f, 0.1f, key); }

    RecordingRenderer r; // 1200 x 800 client, 1200 x 675 view
};

TEST_F(BuildBatchesTest, OpaqueFrontToBackThenTranslucentBackToFrontThenComposition)
{
    struct Expected
    {
        float x, z;
    };
    // Depth of bucket i of a scene of n buckets in slot k: 0.999 - (i / n / 32 + k / 32).
    const float z0 = 0.999f;
    const float z1 = 0.999f - 0.015625f;
    const float step = 1.0f / float(1 << 22);
    struct Case
    {
        bool fast;
        Expected expected[6];
    };
    const Case cases[] = {
        // Every bucket at its depth, each in queue order.
        {false, {{0.4f, z1}, {0.2f, z0}, {0.5f, z0}, {0.3f, z0}, {0.1f, z1}, {0.6f, z0 - 0.03125f}}},
        // The two opaque quads of bucket 0 at depths of their own, the later one nearer and first; the
        // translucent quads nearer than their bucket's opaque ones.
        {true,
         {{0.4f, z1},
          {0.5f, z0 - step},
          {0.2f, z0},
          {0.3f, z0 - 3 * step},
          {0.1f, z1 - step},
          {0.6f, z0 - 0.03125f}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.fast ? "fast" : "plain");
        RecordingRenderer fresh;
        fresh.renderer->UpdateClientSize();
        fresh.renderer->SetFastFrame(c.fast);
        qo_render_scene* first = fresh.AddScene(2, 1);
        qo_render_scene* second = fresh.AddScene(1, 1);
        first->QueuePrimitive(Translucent(0.1f), 1, 0);
        first->QueuePrimitive(Opaque(0.2f), 0, 0);
        first->QueuePrimitive(Translucent(0.3f), 0, 0);
        first->QueuePrimitive(Opaque(0.4f), 1, 0);
        first->QueuePrimitive(Opaque(0.5f), 0, 0);
        second->QueuePrimitive(Opaque(0.6f), 0, 0);
        fresh.renderer->BuildBatches();

        const gfx::Vertex* staging = fresh.Staging();
        for (size_t i = 0; i < std::size(c.expected); ++i)
        {
            for (int v = 0; v < 4; ++v)
            {
                const gfx::Vertex& vertex = staging[i * 4 + v];
                EXPECT_EQ(vertex.position[2], c.expected[i].z) << "quad " << i;
                EXPECT_EQ(vertex.position[3], 1.0f);
            }
            EXPECT_FLOAT_EQ(staging[i * 4].position[0], c.expected[i].x) << "quad " << i;
        }
        // Runs of equal key and fog word share a batch; the composition quad comes last.
        ASSERT_EQ(fresh.renderer->BatchCount(), 4u);
        const uint32_t quads[] = {3, 2, 1, 1};
        for (uint32_t i = 0; i < 4; ++i)
        {
            EXPECT_EQ(fresh.renderer->Batch(i).quads, quads[i]) << i;
        }
        EXPECT_EQ(fresh.renderer->Batch(3).key,
                  MakeKey(fresh.renderer->ViewTexture().index, kModeComposition, 0));
        EXPECT_EQ(fresh.device->CallsStartingWith("Lock").back(), "Lock discard");
        EXPECT_EQ(fresh.device->CallsStartingWith("Unlock").back(), "Unlock 28");
    }
}

TEST_F(BuildBatchesTest, LastSlotOfThirtyTwoScenesSitsJustAboveZero)
{
    qo_render_scene* last = nullptr;
    for (uint32_t i = 0; i < kMaxRenderScenes; ++i)
    {
        last = r.AddScene(1, 1);
    }
    last->QueuePrimitive(Opaque(0), 0, 0);
    r.renderer->BuildBatches();
    EXPECT_NEAR(r.Staging()[0].position[2], 0.03025f, 1e-6);
}

TEST_F(BuildBatchesTest, FogWordChangesBreakBatches)
{
    qo_render_scene* scene = r.AddScene(2, 1);
    scene->Layer(1).fog = 0x40102030;
    scene->QueuePrimitive(Translucent(0.1f), 0, 0);
    scene->QueuePrimitive(Translucent(0.2f), 0, 0);
    scene->QueuePrimitive(Translucent(0.3f), 1, 0);
    r.renderer->BuildBatches();
    ASSERT_EQ(r.renderer->BatchCount(), 3u);
    EXPECT_EQ(r.renderer->Batch(0).quads, 2u);
    EXPECT_EQ(r.renderer->Batch(0).fog, 0u);
    EXPECT_EQ(r.renderer->Batch(1).quads, 1u);
    EXPECT_EQ(r.renderer->Batch(1).fog, 0x40102030u);
}

TEST_F(BuildBatchesTest, CompositionQuadLetterboxesTheViewInViewPixels)
{
    r.renderer->BuildBatches();
    ASSERT_EQ(r.renderer->BatchCount(), 1u);
    EXPECT_EQ(r.renderer->Batch(0).quads, 1u);
    const float ay = 675.0f / 800.0f;
    const float expected[4][4] = {{-1, -ay, 0, 0}, {1, -ay, 1200, 0}, {1, ay, 1200, 675}, {-1, ay, 0, 675}};
    for (int v = 0; v < 4; ++v)
    {
        const gfx::Vertex& vertex = r.Staging()[v];
        EXPECT_FLOAT_EQ(vertex.position[0], expected[v][0]);
        EXPECT_FLOAT_EQ(vertex.position[1], expected[v][1]);
        EXPECT_EQ(vertex.position[2], 0.0f);
        EXPECT_EQ(vertex.position[3], 1.0f);
        EXPECT_EQ(vertex.texcoord0[0], expected[v][2]);
        EXPECT_EQ(vertex.texcoord0[1], expected[v][3]);
    }
}

TEST_F(BuildBatchesTest, PastTheBatchCapOnlySceneBatchesAreCutAndTheCompositionStays)
{
    qo_render_scene* scene = r.AddScene(1, 1);
    auto queueRuns = [&](uint32_t runs)
    {
        for (uint32_t i = 0; i < runs; ++i)
        {
            ASSERT_NE(
                scene->QueuePrimitive(Marked(0, MakeKey(uint16_t(i + 10), kModeMain, kKeyScreenSpace)), 0, 0),
                nullptr);
        }
    };
    struct Case
    {
        uint32_t runs;
        uint32_t sceneBatches;
        const char* log;
    };
    // Two busy frames in a row log once; a frame that fits ends the run, so the next busy one logs again.
    const char* const line = "Too many batches in a frame, the rest of the scene is not drawn\n";
    const Case cases[] = {
        {513, kMaxBatches - 1, line},
        {600, kMaxBatches - 1, ""},
        {kMaxBatches - 1, kMaxBatches - 1, ""},
        {512, kMaxBatches - 1, line},
        {3, 3, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.runs);
        queueRuns(c.runs);
        testing::internal::CaptureStderr();
        r.renderer->BuildBatches();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.log);
        ASSERT_EQ(r.renderer->BatchCount(), c.sceneBatches + 1);
        // The quads of the one bucket go nearest (latest) first; a frame that is cut is laid out in queue
        // order instead, so that it loses the runs it always lost.
        const bool cut = c.runs > kMaxBatches - 1;
        for (uint32_t i = 0; i < c.sceneBatches; ++i)
        {
            EXPECT_EQ(KeyTexture(r.renderer->Batch(i).key), (cut ? i : c.runs - 1 - i) + 10);
        }
        const RenderBatch& last = r.renderer->Batch(c.sceneBatches);
        EXPECT_EQ(last.key, MakeKey(r.renderer->ViewTexture().index, kModeComposition, 0));
        EXPECT_EQ(last.quads, 1u);
        EXPECT_EQ(r.device->CallsStartingWith("Unlock").back(),
                  "Unlock " + std::to_string((c.sceneBatches + 1) * 4));
        // The composition's own vertices are the last ones written.
        EXPECT_EQ(r.Staging()[c.sceneBatches * 4 + 2].texcoord0[0], 1200.0f);
        r.renderer->ResetQueues();
    }
}

TEST_F(BuildBatchesTest, ResetEmptiesQueuesSoTheNextFrameHasOnlyTheComposition)
{
    qo_render_scene* scene = r.AddScene(1, 1);
    scene->QueuePrimitive(Opaque(0), 0, 0);
    r.renderer->BuildBatches();
    EXPECT_EQ(r.renderer->BatchCount(), 2u);
    r.renderer->ResetQueues();
    r.renderer->BuildBatches();
    ASSERT_EQ(r.renderer->BatchCount(), 1u);
    EXPECT_EQ(KeyMode(r.renderer->Batch(0).key), kModeComposition);
}

TEST_F(BuildBatchesTest, LockFailureShowsItsMessageAndBuildsNoBatch)
{
    qo_render_scene* scene = r.AddScene(1, 1);
    scene->QueuePrimitive(Opaque(0), 0, 0);
    r.device->failing.insert("Lock");
    r.renderer->BuildBatches();
    EXPECT_EQ(r.renderer->BatchCount(), 0u);
    ASSERT_EQ(r.messages.size(), 1u);
    EXPECT_EQ(r.messages[0], "Error: Error locking vertex buffer");
    EXPECT_TRUE(r.device->CallsStartingWith("Unlock").empty());
}
} // namespace
