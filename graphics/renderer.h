#pragma once

#include "core/view_size.h"
#include "graphics/image.h"
#include "graphics/primitive_pool.h"
#include "graphics/render_primitive.h"
#include "graphics/render_texture.h"
#include "platform/gfx/device.h"
#include "platform/gfx/gl_context.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class RavelwickImpl;
class qoSpriteManager;
class qoFontLibrary;
class qo_render_scene;

// What the renderer needs of the program around it: the window's client size and a way to tell the
// user about failures.
struct RendererHost
{
    std::function<void(int& width, int& height)> clientSize;
    std::function<void(const std::string& text, const std::string& caption)> messageBox;
};

inline constexpr uint32_t kMaxBatches = 512;
inline constexpr uint32_t kMaxRenderScenes = 32;
inline constexpr const char* kEffectPath = "content/shaders/dxshader";

struct RenderBatch
{
    uint32_t quads = 0;
    uint32_t key = 0;
    uint32_t fog = kDefaultFogWord;
    // Every quad white (alpha aside) and the fog word's alpha 0: techniques may skip tint and fog.
    bool plainColour = false;
};

// The translucent quads of one scene whose opaque texels are drawn first, nearest first, with depth
// writes, so that the blended pass after them shades only what those texels leave visible. Each quad has
// a depth of its own, nearer the later it was queued, which keeps the picture what blending alone draws.
struct TexelRun
{
    RenderPrimitive* first = nullptr;
    RenderPrimitive* last = nullptr;
    uint32_t firstQuad = 0;
    uint32_t endQuad = 0;
};

// The one renderer: owns the device and what is made on it, the primitive pool, the table of render
// scenes drawn each frame and the sprite manager. Everything but the script-facing setters runs on the
// main thread.
class qoRenderer
{
public:
    qoRenderer(RavelwickImpl* app, std::unique_ptr<gfx::Device> device, RendererHost host);
    ~qoRenderer();
    qoRenderer(const qoRenderer&) = delete;
    qoRenderer& operator=(const qoRenderer&) = delete;

    void CreateSpriteManager();
    qoSpriteManager* SpriteManager() const { return spriteManager_; }
    void SetFontLibrary(qoFontLibrary* fonts) { fontLibrary_ = fonts; }
    qoFontLibrary* FontLibrary() const { return fontLibrary_; }

    // Reads the client size; on a change re-creates the device objects for it.
    void UpdateClientSize();
    void CreateDevice();
    void ReleaseDeviceObjects();
    // Device objects all made: frames can be drawn.
    bool DeviceReady() const { return ready_; }
    // How many times the device objects were all made, each size change counting once more.
    uint32_t DeviceBuilds() const { return deviceBuilds_; }

    // Frame step, main thread: under the frame lock, then outside it.
    void ClearFrameList();
    void BuildBatches();
    void ResetQueues();
    void RenderFrame();

    void BeginFrame();
    void DrawBatch(uint32_t firstQuad, uint32_t quadCount, uint32_t key, uint32_t fog);
    void DrawBatch(uint32_t firstQuad, uint32_t quadCount, const RenderBatch& batch);
    void EndFrame();
    void DrawQuads(uint32_t firstQuad, uint32_t quadCount);
    // On (the default), quads of a bucket get depths of their own where they fit, opaque ones are drawn
    // nearest first, the opaque texels of translucent ones ahead of the blended pass (TexelRun), and
    // batches of plain colour skip tint and fog. Off draws the same picture with every bucket at one
    // depth, in queue order, shading more fragments with more work each.
    void SetFastFrame(bool on) { fastFrame_ = on; }

    // Render scenes drawn each frame, in depth-slot order. The table holds a reference to each.
    // False when the scene is already there or the table is full.
    bool AddScene(qo_render_scene* scene);
    uint32_t SceneCount() const
    {
        std::lock_guard<std::mutex> lock(scenesMutex_);
        return sceneCount_;
    }
    PrimitiveChunk* TakeChunk() { return pool_.Take(); }
    PrimitivePool& Pool() { return pool_; }
    // Appends one primitive to the list BuildBatches walks.
    void AppendToFrame(RenderPrimitive* primitive);

    // View size, readable from any thread.
    uint32_t ClientWidth() const { return clientWidth_.load(std::memory_order_relaxed); }
    uint32_t ClientHeight() const { return clientHeight_.load(std::memory_order_relaxed); }
    uint32_t ViewWidth() const { return viewWidth_.load(std::memory_order_relaxed); }
    uint32_t ViewHeight() const { return viewHeight_.load(std::memory_order_relaxed); }
    uint32_t ViewWidthPow2() const { return viewWidthPow2_.load(std::memory_order_relaxed); }
    uint32_t ViewHeightPow2() const { return viewHeightPow2_.load(std::memory_order_relaxed); }

    // Script-facing (logic thread).
    void SetBackgroundColour(uint32_t colour)
    {
        background_.store(colour | 0xFF000000u, std::memory_order_relaxed);
    }
    uint32_t BackgroundColour() const { return background_.load(std::memory_order_relaxed); }
    void RequestScreenshot() { screenshotRequest_.store(1, std::memory_order_relaxed); }

    // The PNG bytes of the last screenshot capture (null before the first).
    const uint8_t* ScreenshotPng() const { return screenshotPng_; }
    uint32_t ScreenshotPngSize() const { return screenshotPngSize_; }
    const qoImage& ScreenshotImage() const { return screenshotImage_; }
    // The level picture: a copy of the last capture, or the picture a level load handed over; saving a
    // level takes it. Safe from either thread.
    std::vector<uint8_t> LevelPicture() const;
    void SetLevelPicture(const uint8_t* png, size_t size);

    RenderTexture& ViewTexture() { return viewTexture_; }
    RenderTexture& HalfViewTexture() { return halfViewTexture_; }
    RenderTexture& NoiseTexture() { return noiseTexture_; }
    // Entry of the render-texture table (the sprite manager's; without one, the renderer's three at 1-3).
    RenderTexture* FindRenderTexture(uint16_t index) const;

    gfx::Device& Device() { return *device_; }
    // Keeps the context the device draws with alive as long as the renderer.
    void AdoptContext(std::unique_ptr<gfx::GlContext> context) { context_ = std::move(context); }
    uint32_t BatchCount() const { return batchCount_; }
    const RenderBatch& Batch(uint32_t i) const { return batches_[i]; }
    // The quad that copies the view texture onto the back buffer; appended last by BuildBatches.
    const RenderPrimitive& CompositionQuad() const { return composition_; }

private:
    struct BucketPlan
    {
        uint32_t opaque = 0;
        uint32_t translucent = 0;
        bool drawsOnItsOwn = true;
        bool opaqueNearestFirst = false;
        uint32_t opaqueDepths = 0; // depth steps the opaque quads take
        bool translucentFits = false;
    };
    // How a bucket with room depth units before the next nearer one is laid out (renderer_batches.cpp).
    static BucketPlan PlanBucket(PrimitiveChunk* chunk, float room, bool frontToBack);
    // The registered scenes' quads into the frame list, opaque then translucent scene by scene.
    void CollectScenes(bool frontToBack);
    // The frame list into the vertex buffer and batches; false when the batch limit cut it short.
    bool WalkFrame();
    void CollectOpaque(PrimitiveChunk* chunk, const BucketPlan& plan, float z);
    void CollectTranslucent(PrimitiveChunk* chunk, float z, float zStep, TexelRun& run);
    void ShowError(const std::string& text, const std::string& caption);
    // Sets the draw state of a batch; false when it draws nothing.
    bool PrepareBatch(const RenderBatch& batch, bool opaqueTexels);
    // The opaque texels of a run's quads in [begin, end), nearest first, batch by batch from batch i on.
    void DrawOpaqueTexels(uint32_t batch, uint32_t batchFirstQuad, uint32_t begin, uint32_t end);
    // The composition batch as a copy of the view onto the back buffer, where that draws the same pixels;
    // false when it must be drawn as a quad.
    bool CopyComposition(const RenderBatch& batch);
    // The back buffer cleared whole, once a frame.
    void ClearBackBuffer();
    // The letterbox bars around the view at (left, top) cleared; false when a clear fails.
    bool ClearBars(uint32_t left, uint32_t top);
    void SetPremultipliedBlend();
    void TargetTexture(RenderTexture& texture);
    void TargetBackBuffer();
    void FillNoise();
    void BuildCompositionQuad();
    void CaptureScreenshot();
    void RecreateOwnTextures();
    // Where the frame meets the sprite manager (renderer_sprites.cpp).
    void DestroySpriteManager();
    void SpritesOnDeviceLost();
    void SpritesOnDeviceCreated();
    void SpritesFill();
    void SpritesSetScreenshot(const uint8_t* png, uint32_t size);

    RavelwickImpl* app_;
    std::unique_ptr<gfx::GlContext> context_;
    std::unique_ptr<gfx::Device> device_;
    RendererHost host_;

    bool clearViewTexture_ = true;
    bool backBufferCleared_ = false;
    std::atomic<uint32_t> screenshotRequest_{0};
    uint8_t* screenshotPng_ = nullptr;
    uint32_t screenshotPngSize_ = 0;
    mutable std::mutex levelPictureMutex_;
    std::vector<uint8_t> levelPicture_;
    qoImage screenshotImage_;
    qoSpriteManager* spriteManager_ = nullptr;
    qoFontLibrary* fontLibrary_ = nullptr;
    PrimitivePool pool_;
    // Scripts may add scenes from "void main()" while the main thread builds batches.
    mutable std::mutex scenesMutex_;
    std::array<qo_render_scene*, kMaxRenderScenes> scenes_{};
    uint32_t sceneCount_ = 0;
    std::atomic<uint32_t> background_{0xFF353535};
    RenderTexture viewTexture_;
    RenderTexture halfViewTexture_;
    RenderTexture noiseTexture_;
    std::unique_ptr<gfx::Effect> effect_;
    std::array<RenderBatch, kMaxBatches> batches_{};
    uint32_t batchCount_ = 0;
    bool framesCut_ = false;
    RenderPrimitive* frameHead_ = nullptr;
    RenderPrimitive* frameTail_ = nullptr;
    RenderPrimitive composition_{};
    bool fastFrame_ = true;
    bool effectPlainColour_ = false;
    std::vector<BucketPlan> plans_;
    std::array<TexelRun, kMaxRenderScenes> texelRuns_{};
    uint32_t texelRunCount_ = 0;

    std::atomic<uint32_t> clientWidth_{0};
    std::atomic<uint32_t> clientHeight_{0};
    std::atomic<uint32_t> viewWidth_{0};
    std::atomic<uint32_t> viewHeight_{0};
    std::atomic<uint32_t> viewWidthPow2_{0};
    std::atomic<uint32_t> viewHeightPow2_{0};

    bool ready_ = false;
    uint32_t deviceBuilds_ = 0;
    std::unique_ptr<gfx::VertexBuffer> vertexBuffer_;
    std::unique_ptr<gfx::IndexBuffer> indexBuffer_;
    // The same quads last to first: a draw through it meets them nearest first.
    std::unique_ptr<gfx::IndexBuffer> reversedIndexBuffer_;
    std::unique_ptr<gfx::DepthStencil> depthStencil_;
};
