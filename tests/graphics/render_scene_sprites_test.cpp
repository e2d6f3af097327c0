/*
 * Tests qo_render_scene::QueueSprite and QueueTrailSprite, which turn each piece of a sprite frame
 * into a textured quad keyed to a sprite buffer's texture. The fixture builds a sprite manager on
 * the recording renderer, a two-layer scene, a set with two pages and one sprite, and a 204 x 204
 * buffer. The sprite has a single frame of two pieces. Queued quads are read back by walking a
 * bucket's chunk chain.
 */
#include "core/memory_pool.h"
#include "graphics/sprite_buffer.h"
#include "graphics/sprite_manager.h"
#include "graphics/sprite_set.h"
#include "tests/graphics/renderer_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
class QueueSpriteTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // CreateSpriteManager's stderr output is captured and discarded so it does not clutter the
        // test log.
        testing::internal::CaptureStderr();
        r.renderer->CreateSpriteManager();
        testing::internal::GetCapturedStderr();
        r.renderer->UpdateClientSize();
        manager = r.renderer->SpriteManager();
        scene = r.AddScene(2, 1);
        set = std::make_unique<SpriteSet>(manager, 5, "test");
        for (uint8_t p = 0; p < 2; ++p)
        {
            // Any data will do: pages are only unpacked when cells are filled.
            auto* data = static_cast<uint8_t*>(PoolAlloc(4));
            std::memset(data, 0, 4);
            set->AddPage(p, 0, data, 4);
        }
        // One frame of two pieces: page 0 at the origin, page 1 to its right.
        auto sprite = CreateSprite(1, 2);
        sprite->name = "two";
        sprite->frames[0].pieceCount = 2;
        sprite->frames[0].firstPiece = 0;
        sprite->pieces[0] = SpritePiece{0, 0, 0, 20, 10, 0, 0};
        sprite->pieces[1] = SpritePiece{1, 0, 0, 20, 10, 10, 0};
        // The raw pointer is taken before the move, so tests can still edit the sprite's frames
        // once the set owns it.
        spriteRecord = sprite.get();
        ASSERT_TRUE(set->AddSprite(std::move(sprite)));
        manager->CreateSpriteBuffer("buffer", 204, 204);
        buffer = manager->FindSpriteBuffer("buffer");
        ASSERT_NE(buffer, nullptr);
    }

    void TearDown() override { set.reset(); }

    std::vector<RenderPrimitive*> Bucket(uint32_t bucket) const
    {
        std::vector<RenderPrimitive*> result;
        // Walks the bucket's chunk list, taking the used slots of each chunk in order.
        for (PrimitiveChunk* chunk = scene->BucketHead(bucket); chunk != nullptr; chunk = chunk->next)
        {
            for (uint32_t i = 0; i < chunk->count; ++i)
            {
                result.push_back(&chunk->slots[i]);
            }
        }
        return result;
    }

    RecordingRenderer r; // view 1200 x 675
    qoSpriteManager* manager = nullptr;
    qo_render_scene* scene = nullptr;
    std::unique_ptr<SpriteSet> set;
    Sprite* spriteRecord = nullptr;
    qoSpriteBuffer* buffer = nullptr;
};

TEST_F(QueueSpriteTest, EachPieceBecomesATexturedQuadInItsCell)
{
    scene->Layer(1).parallax = 0.5f;
    // Queued on layer 1, sub-layer 0, frame 0, at the origin, with scale 4 on both axes.
    scene->QueueSprite(1, 0, spriteRecord->globalIndex, 0, kModeMain, 0, 0xFFFFFFFF, buffer, 0, 0, 0, 4, 4);
    const auto queued = Bucket(1);
    ASSERT_EQ(queued.size(), 2u);
    for (const RenderPrimitive* quad : queued)
    {
        // Every piece is keyed to the buffer's texture rather than to a page of the set, since the
        // quads sample the buffer's cells.
        EXPECT_EQ(quad->key, MakeKey(buffer->TextureIndex(), kModeMain, 0));
    }
    // Scale 4 at parallax 0.5 is 2 world units per pixel; the camera's 0.5 then halves the parallax again.
    EXPECT_FLOAT_EQ(queued[0]->vertices[2].position[0], 10 * 2 * 0.5f / 600.0f);
    EXPECT_FLOAT_EQ(queued[0]->vertices[2].position[1], 20 * 2 * 0.5f / 337.5f);
    EXPECT_FLOAT_EQ(queued[1]->vertices[0].position[0], 10 * 2 * 0.5f / 600.0f);
    // The two pages took two different cells: their texture coordinates moved apart.
    EXPECT_NE(queued[0]->vertices[0].texcoord0[0], queued[1]->vertices[0].texcoord0[0]);
    EXPECT_NE(queued[0]->cell, queued[1]->cell);
}

TEST_F(QueueSpriteTest, TranslucentFramesTintsAndMissingThingsQueueNothing)
{
    // The frame's translucent flag makes the quads translucent even though the colour's alpha is
    // 0xFF; the grey RGB makes them tinted.
    spriteRecord->frames[0].translucent = 1;
    scene->QueueSprite(0, 0, spriteRecord->globalIndex, 0, kModeMainNoFilter, 0, 0xFF808080, buffer, 0, 0, 0,
                       1, 1);
    auto queued = Bucket(0);
    ASSERT_EQ(queued.size(), 2u);
    EXPECT_EQ(KeyFlags(queued[0]->key), kKeyTinted | kKeyTranslucent);

    // Bucket and pool are reset so the three refused calls below start from an empty bucket.
    scene->ResetBuckets();
    r.renderer->Pool().Reset();
    // An unknown sprite index, a null buffer and a hidden layer each queue nothing.
    scene->QueueSprite(0, 0, 60000, 0, kModeMain, 0, 0xFFFFFFFF, buffer, 0, 0, 0, 1, 1);
    scene->QueueSprite(0, 0, spriteRecord->globalIndex, 0, kModeMain, 0, 0xFFFFFFFF, nullptr, 0, 0, 0, 1, 1);
    scene->Layer(0).visible = 0;
    scene->QueueSprite(0, 0, spriteRecord->globalIndex, 0, kModeMain, 0, 0xFFFFFFFF, buffer, 0, 0, 0, 1, 1);
    EXPECT_TRUE(Bucket(0).empty());
}

TEST_F(QueueSpriteTest, TrailSpritesCarryTheirTrailDataInTheTrailLayer)
{
    // Layer 1, sub-layer 0 of this 2 x 1 scene is bucket 1, where the begin marker and the
    // sprite's pieces land.
    scene->BeginTrail(1, 0);
    scene->QueueTrailSprite(spriteRecord->globalIndex, 9, buffer, 0x80102030, 2, 3, 0.5f, 100, 200, 0, 1, 1);
    const auto queued = Bucket(1);
    ASSERT_EQ(queued.size(), 3u); // the begin marker and two pieces
    const RenderPrimitive& quad = *queued[1];
    EXPECT_EQ(KeyMode(quad.key), kModeTrailSprite);
    // Fog takes the colour's RGB with alpha forced to 0xFF. The alpha 0x80 = 128 goes to
    // texcoord1[2] as 128/255 instead.
    EXPECT_EQ(quad.fog, 0xFF102030u);
    // Corner 2 of the first piece lies at (100 + 10, 200 + 20) before the camera.
    EXPECT_FLOAT_EQ(quad.vertices[2].texcoord0[2], 1.0f);
    EXPECT_FLOAT_EQ(quad.vertices[2].texcoord0[3], 1.5f);
    EXPECT_FLOAT_EQ(quad.vertices[2].texcoord1[0], 10.0f);
    EXPECT_FLOAT_EQ(quad.vertices[2].texcoord1[1], 68.0f);
    EXPECT_NEAR(quad.vertices[2].texcoord1[2], 128 / 255.0f, 1e-6);
    EXPECT_EQ(quad.vertices[2].texcoord1[3], 1.0f);
}
} // namespace
