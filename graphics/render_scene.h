#pragma once

#include "graphics/primitive_pool.h"
#include "graphics/render_primitive.h"

#include <atomic>
#include <cstdint>
#include <vector>

class qoRenderer;
class qoSpriteBuffer;
class qoSpriteManager;

struct RenderLayer
{
    uint32_t fog = 0;    // ARGB, every primitive queued into the layer carries it
    uint8_t visible = 1; // primitives queued into an invisible layer are dropped
    float parallax = 1.0f;
    float scale = 1.0f;
};

// A layered drawing queue: quads go into (layer, sub-layer) buckets on the logic thread and are turned
// into batches by the renderer on the main thread. Reference counted for the scripts.
class qo_render_scene
{
public:
    // Largest layer and sub-layer counts a scene takes; larger requests are clamped.
    static constexpr uint32_t kMaxLayers = 1024;
    static constexpr uint32_t kMaxSubLayers = 1024;
    static constexpr uint32_t kMaxBuckets = 65536;

    qo_render_scene(qoRenderer* renderer, qoSpriteManager* spriteManager, uint32_t layers,
                    uint32_t subLayers);
    qo_render_scene(const qo_render_scene&) = delete;
    qo_render_scene& operator=(const qo_render_scene&) = delete;

    void AddRef() { ++refCount_; }
    void Release();
    uint32_t RefCount() const { return refCount_; }

    void SetCamera(float x, float y, float zoom, float rotation);
    // Copies the primitive into its bucket after transforming and culling it; the queued slot, or null
    // when it was dropped (invisible layer, off screen, pool used up, scene not drawn by the renderer).
    RenderPrimitive* QueuePrimitive(const RenderPrimitive& primitive, uint32_t layer, uint32_t subLayer);

    // One textured quad per piece of the sprite's frame (sprite: index in the sprite manager's table),
    // mapped into the buffer's cells; nothing for an invisible layer, a missing sprite or buffer, or a
    // sprite without frames.
    void QueueSprite(uint32_t layer, uint32_t subLayer, uint32_t sprite, uint32_t frame, uint8_t drawMode,
                     uint32_t palette, uint32_t colour, qoSpriteBuffer* buffer, float x, float y,
                     float rotation, float scaleX, float scaleY);
    // A sprite of the trail started by begin_trail: TEXCOORD0 z and w carry (a k, b k), TEXCOORD1 the
    // offset from (x, y - 48) and the colour's alpha, the fog word the colour made opaque.
    void QueueTrailSprite(uint32_t sprite, uint32_t frame, qoSpriteBuffer* buffer, uint32_t colour, float a,
                          float b, float k, float x, float y, float rotation, float scaleX, float scaleY);

    // Script methods.
    void DrawRectangle(uint32_t layer, uint32_t subLayer, float x1, float y1, float x2, float y2,
                       float rotation, uint32_t colour);
    void DrawLine(uint32_t layer, uint32_t subLayer, float x1, float y1, float x2, float y2, float width,
                  uint32_t colour);
    void DrawGradient(uint32_t layer, uint32_t subLayer, float x1, float y1, float x2, float y2, uint32_t c1,
                      uint32_t c2, uint32_t c3, uint32_t c4);
    void DrawGradientDithered(uint32_t layer, uint32_t subLayer, float x1, float y1, float x2, float y2,
                              uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4);
    void DrawRectangleGlass(uint32_t layer, uint32_t subLayer, float x1, float y1, float x2, float y2,
                            float rotation, uint32_t colour);
    // The script form blurs the whole view; the glass panel passes its own box.
    void UpdateGlassTexture(uint32_t layer, uint32_t subLayer);
    void UpdateGlassTexture(uint32_t layer, uint32_t subLayer, float x1, float y1, float x2, float y2,
                            float rotation);
    void BeginTrail(uint32_t layer, uint32_t subLayer);
    void EndTrail();

    // Renderer side (main thread, under the frame lock).
    uint32_t BucketCount() const { return bucketCount_; }
    uint32_t LayerCount() const { return layerCount_; }
    uint32_t SubLayerCount() const { return subLayerCount_; }
    PrimitiveChunk* BucketHead(uint32_t bucket) const { return heads_[bucket]; }
    void ResetBuckets();
    uint32_t DepthSlot() const { return depthSlot_; }
    void SetDepthSlot(uint32_t slot) { depthSlot_ = slot; }
    bool IsDrawn() const { return drawn_.load(std::memory_order_acquire); }
    void SetDrawn() { drawn_.store(true, std::memory_order_release); }

    RenderLayer& Layer(uint32_t layer) { return layers_[layer < layerCount_ ? layer : layerCount_ - 1]; }
    qoRenderer* Renderer() const { return renderer_; }
    qoSpriteManager* SpriteManager() const { return spriteManager_; }

    struct Camera
    {
        float x = 0.0f;
        float y = 0.0f;
        float zoom = 1.0f;
        float rotation = 0.0f;
    };
    struct Transform
    {
        float tx = 0.0f;
        float ty = 0.0f;
        float m00 = 1.0f;
        float m01 = 0.0f;
        float m10 = 0.0f;
        float m11 = 1.0f;
    };
    const Camera& GetCamera() const { return camera_; }
    const Transform& CameraTransform() const { return transform_; }

    float starScaleTop = 1.0f;
    float starScaleMiddle = 0.4f;
    float starScaleBottom = 0.0f;
    float starGradientMiddle = 0.5f;
    uint32_t trailLayer = 0;
    uint32_t trailSubLayer = 0;

private:
    ~qo_render_scene() = default;
    uint32_t ClampLayer(uint32_t layer) const { return layer < layerCount_ ? layer : layerCount_ - 1; }
    void QueueBox(uint32_t layer, uint32_t subLayer, const QuadTransform& box, uint32_t colour, uint32_t key);
    void QueueTrailMarker(uint8_t mode, uint16_t texture);

    uint32_t refCount_ = 1;
    qoRenderer* renderer_;
    qoSpriteManager* spriteManager_;
    Camera camera_;
    Transform transform_;
    uint32_t depthSlot_ = 0;
    std::atomic<bool> drawn_{false};
    uint32_t bucketCount_;
    uint32_t layerCount_;
    uint32_t subLayerCount_;
    std::vector<PrimitiveChunk*> heads_;
    std::vector<PrimitiveChunk*> tails_;
    std::vector<RenderLayer> layers_;
};
