#include "core/debug_stream.h"
#include "graphics/render_scene.h"
#include "graphics/renderer.h"

#include <cstring>

namespace
{
void CollectBucket(qoRenderer& renderer, PrimitiveChunk* chunk, bool translucent, float z)
{
    for (; chunk != nullptr; chunk = chunk->next)
    {
        for (uint32_t s = 0; s < chunk->count; ++s)
        {
            RenderPrimitive& primitive = chunk->slots[s];
            if (primitive.IsTranslucent() != translucent)
            {
                continue;
            }
            for (RenderVertex& vertex : primitive.vertices)
            {
                vertex.position[2] = z;
                vertex.position[3] = 1.0f;
            }
            renderer.AppendToFrame(&primitive);
        }
    }
}
} // namespace

void qoRenderer::BuildCompositionQuad()
{
    composition_.Init();
    composition_.key = MakeKey(viewTexture_.index, kModeComposition, 0);
    const float clientWidth = float(ClientWidth() == 0 ? 1 : ClientWidth());
    const float clientHeight = float(ClientHeight() == 0 ? 1 : ClientHeight());
    const float viewWidth = float(ViewWidth());
    const float viewHeight = float(ViewHeight());
    const float ax = viewWidth / clientWidth;
    const float ay = viewHeight / clientHeight;
    const float xs[4] = {-ax, ax, ax, -ax};
    const float ys[4] = {-ay, -ay, ay, ay};
    const float us[4] = {0.0f, viewWidth, viewWidth, 0.0f};
    const float vs[4] = {0.0f, 0.0f, viewHeight, viewHeight};
    for (int i = 0; i < 4; ++i)
    {
        RenderVertex& vertex = composition_.vertices[i];
        std::memset(&vertex, 0, sizeof vertex);
        vertex.position[0] = xs[i];
        vertex.position[1] = ys[i];
        vertex.position[2] = 0.0f;
        vertex.position[3] = 1.0f;
        vertex.texcoord0[0] = us[i];
        vertex.texcoord0[1] = vs[i];
    }
}

void qoRenderer::BuildBatches()
{
    std::unique_lock<std::mutex> lock(scenesMutex_);
    for (uint32_t k = 0; k < sceneCount_; ++k)
    {
        qo_render_scene& scene = *scenes_[k];
        const uint32_t n = scene.BucketCount();
        const uint32_t slot = scene.DepthSlot();
        auto depth = [&](uint32_t i)
        { return 0.999f - ((float(i) / float(n)) * 0.03125f + float(slot) * 0.03125f); };
        for (uint32_t i = n; i-- > 0;)
        {
            CollectBucket(*this, scene.BucketHead(i), false, depth(i));
        }
        for (uint32_t i = 0; i < n; ++i)
        {
            CollectBucket(*this, scene.BucketHead(i), true, depth(i));
        }
    }
    lock.unlock();
    SpritesFill();
    BuildCompositionQuad();
    AppendToFrame(&composition_);

    batchCount_ = 0;
    gfx::Vertex* out = vertexBuffer_ != nullptr ? vertexBuffer_->Lock(true) : nullptr;
    if (out == nullptr)
    {
        if (vertexBuffer_ != nullptr)
        {
            ShowError("Error locking vertex buffer", "Error");
        }
        return;
    }
    const uint32_t quadCapacity = vertexBuffer_->Capacity() / 4;
    uint32_t vertexCount = 0;
    uint32_t quads = 0;
    uint32_t currentKey = 0;
    uint32_t currentFog = kDefaultFogWord;
    // False when the primitive would need a batch or a quad beyond the given limits.
    auto append = [&](const RenderPrimitive& primitive, uint32_t batchLimit, uint32_t quadLimit)
    {
        if (primitive.key != currentKey || primitive.fog != currentFog)
        {
            if (quads != 0)
            {
                batches_[batchCount_++] = RenderBatch{quads, currentKey, currentFog};
            }
            quads = 0;
            if (batchCount_ >= batchLimit)
            {
                return false;
            }
            currentKey = primitive.key;
            currentFog = primitive.fog;
        }
        if (vertexCount / 4 >= quadLimit)
        {
            return false;
        }
        std::memcpy(out + vertexCount, primitive.vertices, sizeof primitive.vertices);
        vertexCount += 4;
        ++quads;
        return true;
    };
    // The composition, last in the list, always keeps one batch and one quad: without it nothing of the
    // frame reaches the window. Only scene batches past the cap are dropped.
    bool cut = false;
    for (RenderPrimitive* primitive = frameHead_; primitive != nullptr && primitive != &composition_;
         primitive = primitive->link)
    {
        if (!append(*primitive, kMaxBatches - 1, quadCapacity - 1))
        {
            cut = true;
            break;
        }
    }
    append(composition_, kMaxBatches, quadCapacity);
    if (quads != 0)
    {
        batches_[batchCount_++] = RenderBatch{quads, currentKey, currentFog};
    }
    // Once per run of cut frames, so a scene that stays too busy does not flood the log.
    if (cut && !framesCut_)
    {
        debugStream << "Too many batches in a frame, the rest of the scene is not drawn\n";
    }
    framesCut_ = cut;
    vertexBuffer_->Unlock(vertexCount);
}

void qoRenderer::ResetQueues()
{
    pool_.Reset();
    std::lock_guard<std::mutex> lock(scenesMutex_);
    for (uint32_t k = 0; k < sceneCount_; ++k)
    {
        scenes_[k]->ResetBuckets();
    }
    ClearFrameList();
}
