/*
 * Queues a scene's quads for each frame. QueuePrimitive applies the camera transform scaled by the
 * layer's parallax, culls against clip space, and copies the result into chunks taken from the
 * renderer, chained per (layer, sub-layer) bucket from heads_ to tails_. SetCamera rebuilds the
 * transform it applies, and ResetBuckets forgets the chains. Nothing is queued until SetDrawn has
 * been called.
 */
#include "graphics/render_scene.h"

#include "graphics/renderer.h"

#include <algorithm>
#include <cstring>

qo_render_scene::qo_render_scene(qoRenderer* renderer, qoSpriteManager* spriteManager, uint32_t layers,
                                 uint32_t subLayers)
    : renderer_(renderer), spriteManager_(spriteManager)
{
    // Counts come from scripts: at least one bucket, and never an allocation a script could blow up.
    layerCount_ = std::clamp<uint32_t>(layers, 1, kMaxLayers);
    subLayerCount_ = std::clamp<uint32_t>(subLayers, 1, kMaxSubLayers);
    // Caps the bucket total by cutting layers: 1024 x 1024 asks for 1048576 buckets, so
    // layerCount_ becomes 65536 / 1024 = 64.
    if (layerCount_ * subLayerCount_ > kMaxBuckets)
    {
        layerCount_ = kMaxBuckets / subLayerCount_;
    }
    bucketCount_ = layerCount_ * subLayerCount_;
    heads_.assign(bucketCount_, nullptr);
    tails_.assign(bucketCount_, nullptr);
    layers_.resize(layerCount_);
    // SetCamera reads the view size from the renderer, so a scene without one keeps the identity
    // transform.
    if (renderer_ != nullptr)
    {
        SetCamera(0.0f, 0.0f, 1.0f, 0.0f);
    }
}

void qo_render_scene::Release()
{
    if (--refCount_ == 0)
    {
        delete this;
    }
}

void qo_render_scene::SetCamera(float x, float y, float zoom, float rotation)
{
    camera_ = {x, y, zoom, rotation};
    // Before the first view size is known a unit view keeps the transform finite.
    const float viewWidth = float(std::max<uint32_t>(renderer_->ViewWidth(), 1));
    const float viewHeight = float(std::max<uint32_t>(renderer_->ViewHeight(), 1));
    const float hw = 1.0f / (viewWidth * 0.5f);
    const float hh = 1.0f / (viewHeight * 0.5f);
    // Maps world units to clip space scaled by zoom, with the camera point landing at (0, 0).
    transform_.tx = -(x * hw * zoom);
    transform_.ty = -(y * hh * zoom);
    transform_.m00 = zoom * hw;
    transform_.m01 = 0.0f;
    transform_.m10 = 0.0f;
    transform_.m11 = zoom * hh;
}

RenderPrimitive* qo_render_scene::QueuePrimitive(const RenderPrimitive& primitive, uint32_t layer,
                                                 uint32_t subLayer)
{
    // Only scenes whose buckets the renderer resets each frame may hold chunks of its pool.
    if (!IsDrawn() || renderer_ == nullptr)
    {
        return nullptr;
    }
    // A layer past the count, or an index past the last bucket, goes to the last bucket; with 8
    // sub-layers, layer 2, sub-layer 3 is bucket 19.
    uint32_t bucket = subLayerCount_ * layer + subLayer;
    if (layer >= layerCount_ || bucket >= bucketCount_)
    {
        bucket = bucketCount_ - 1;
    }
    RenderLayer& record = layers_[ClampLayer(layer)];
    if (record.visible == 0)
    {
        return nullptr;
    }

    RenderPrimitive queued = primitive;
    // Every clip position is the camera result times parallax, so at 0.5 the layer sits half as
    // far from the view centre.
    const float f = record.parallax;
    const float tx = transform_.tx * f;
    const float ty = transform_.ty * f;
    const float m00 = transform_.m00 * f;
    const float m01 = transform_.m01 * f;
    const float m10 = transform_.m10 * f;
    const float m11 = transform_.m11 * f;
    queued.fog = record.fog;
    const uint8_t flags = KeyFlags(queued.key);
    if ((flags & kKeyScreenSpace) == 0)
    {
        for (RenderVertex& vertex : queued.vertices)
        {
            const float x = vertex.position[0];
            const float y = vertex.position[1];
            vertex.position[0] = tx + x * m00 + y * m10;
            vertex.position[1] = ty + y * m11 + x * m01;
        }
    }
    if ((flags & kKeyScreenMapped) != 0)
    {
        for (RenderVertex& vertex : queued.vertices)
        {
            // Maps clip x from [-1, 1] to [0, 1] and flips y, so clip (1, 1) becomes (1, 0).
            vertex.texcoord0[0] = vertex.position[0] / 2.0f + 0.5f;
            vertex.texcoord0[1] = 1.0f - (vertex.position[1] / 2.0f + 0.5f);
        }
    }
    float minX = queued.vertices[0].position[0];
    float maxX = minX;
    float minY = queued.vertices[0].position[1];
    float maxY = minY;
    for (const RenderVertex& vertex : queued.vertices)
    {
        minX = std::min(minX, vertex.position[0]);
        maxX = std::max(maxX, vertex.position[0]);
        minY = std::min(minY, vertex.position[1]);
        maxY = std::max(maxY, vertex.position[1]);
    }
    // Drops the quad only when its corner bounding box lies wholly outside the clip square [-1,
    // 1].
    if (minX > 1.0f || maxX < -1.0f || minY > 1.0f || maxY < -1.0f)
    {
        return nullptr;
    }

    PrimitiveChunk* tail = tails_[bucket];
    if (tail == nullptr)
    {
        tail = renderer_->TakeChunk();
        if (tail == nullptr)
        {
            return nullptr;
        }
        // layers_ is sized once in the constructor, so this pointer into it stays valid for the
        // scene's life.
        tail->layer = &record;
        heads_[bucket] = tail;
        tails_[bucket] = tail;
    }
    else if (tail->count == kChunkSlots)
    {
        // A full chunk gets a successor linked through next, and heads_ still reaches the first
        // chunk.
        PrimitiveChunk* chunk = renderer_->TakeChunk();
        if (chunk == nullptr)
        {
            return nullptr;
        }
        chunk->layer = &record;
        tail->next = chunk;
        tails_[bucket] = chunk;
        tail = chunk;
    }
    RenderPrimitive* slot = &tail->slots[tail->count++];
    std::memcpy(static_cast<void*>(slot), &queued, sizeof(RenderPrimitive));
    // Cleared so the slot starts outside any frame list, whatever link the caller's primitive
    // carried.
    slot->link = nullptr;
    return slot;
}

void qo_render_scene::ResetBuckets()
{
    // Only forgets the chains; chunks are not handed back here, and the next primitive of each
    // bucket takes a fresh one.
    std::fill(heads_.begin(), heads_.end(), nullptr);
    std::fill(tails_.begin(), tails_.end(), nullptr);
}
