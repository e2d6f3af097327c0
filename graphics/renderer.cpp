/*
 * Drives the graphics device: builds and rebuilds device objects when the window size changes,
 * keeps client and view sizes in atomics, holds the scenes added for drawing, and draws each frame
 * from its batches of quads. CreateDevice must succeed, setting ready_, before RenderFrame draws
 * anything; RenderFrame runs BeginFrame, the batches and EndFrame in that order, and EndFrame
 * presents and takes any requested screenshot. Texel runs get an opaque-texel pass drawn front to
 * back through a reversed index buffer, and a fast frame may copy the view texture to the back
 * buffer instead of drawing its composition quad.
 */
#include "graphics/renderer.h"

#include "core/debug_stream.h"
#include "core/memory_pool.h"
#include "core/random.h"
#include "graphics/png.h"
#include "graphics/render_scene.h"

#include <algorithm>
#include <vector>

namespace
{
// Screenshot image size in pixels; captures are scaled into it inside a 1-pixel border.
constexpr uint32_t kScreenshotWidth = 382;
constexpr uint32_t kScreenshotHeight = 182;
// Side of the square noise texture; the dithered mode in PrepareBatch divides the view size by the
// same 128.
constexpr uint32_t kNoiseSize = 128;

// Six indices per quad, two triangles on its four vertices; quad q in slot q, or reversed in slot
// quads - 1 - q.
std::unique_ptr<gfx::IndexBuffer> FilledQuadIndices(gfx::Device& device, uint32_t quads, bool reversed)
{
    // Reversed example: with 3 quads slot 0 uses vertices 8 to 11, so drawing slots in order walks
    // quads last to first. A buffer that cannot be locked comes back unfilled.
    std::unique_ptr<gfx::IndexBuffer> buffer = device.CreateIndexBuffer(quads * 6);
    uint32_t* indices = buffer != nullptr ? buffer->Lock() : nullptr;
    if (indices == nullptr)
    {
        return buffer;
    }
    for (uint32_t q = 0; q < quads; ++q)
    {
        const uint32_t b = (reversed ? quads - 1 - q : q) * 4;
        uint32_t* out = indices + q * 6;
        // Triangles (b, b+1, b+2) and (b, b+2, b+3) cover the quad's four corners in order.
        out[0] = b;
        out[1] = b + 1;
        out[2] = b + 2;
        out[3] = b;
        out[4] = b + 2;
        out[5] = b + 3;
    }
    buffer->Unlock();
    return buffer;
}
} // namespace

qoRenderer::qoRenderer(RavelwickImpl* app, std::unique_ptr<gfx::Device> device, RendererHost host)
    : app_(app), device_(std::move(device)), host_(std::move(host)), viewTexture_(this, 0, 0, 0, true),
      halfViewTexture_(this, 0, 0, 0, true), noiseTexture_(this, kNoiseSize, kNoiseSize, 0, false)
{
    // Made once at its fixed size and reused by every capture.
    screenshotImage_.Create(kScreenshotWidth, kScreenshotHeight);
    screenshotImage_.Clear();
    // Without a sprite manager the renderer's own textures still take their usual indices.
    noiseTexture_.index = 1;
    halfViewTexture_.index = 2;
    viewTexture_.index = 3;
}

qoRenderer::~qoRenderer()
{
    // Releases the reference AddScene took on each scene.
    for (uint32_t i = 0; i < sceneCount_; ++i)
    {
        scenes_[i]->Release();
    }
    DestroySpriteManager();
    viewTexture_.Release();
    halfViewTexture_.Release();
    noiseTexture_.Release();
    effect_.reset();
    vertexBuffer_.reset();
    indexBuffer_.reset();
    reversedIndexBuffer_.reset();
    depthStencil_.reset();
    PoolFree(screenshotPng_);
}

void qoRenderer::ShowError(const std::string& text, const std::string& caption)
{
    if (host_.messageBox)
    {
        host_.messageBox(text, caption);
    }
}

void qoRenderer::UpdateClientSize()
{
    const uint32_t oldWidth = ClientWidth();
    const uint32_t oldHeight = ClientHeight();
    int width = 0;
    int height = 0;
    if (host_.clientSize)
    {
        host_.clientSize(width, height);
    }
    // Negative sizes read as 0, as does a host without a clientSize callback.
    const uint32_t newWidth = width > 0 ? uint32_t(width) : 0;
    const uint32_t newHeight = height > 0 ? uint32_t(height) : 0;
    clientWidth_.store(newWidth, std::memory_order_relaxed);
    clientHeight_.store(newHeight, std::memory_order_relaxed);
    // A zero-sized window keeps the old view sizes and device, and RenderFrame skips frames while
    // it lasts.
    if (newWidth == 0 || newHeight == 0)
    {
        return;
    }
    const ViewSize view = ComputeViewSize(newWidth, newHeight);
    viewWidth_.store(view.width, std::memory_order_relaxed);
    viewHeight_.store(view.height, std::memory_order_relaxed);
    viewWidthPow2_.store(view.widthPow2, std::memory_order_relaxed);
    viewHeightPow2_.store(view.heightPow2, std::memory_order_relaxed);
    // View sizes are refreshed on every call, but the device is rebuilt only when the client size
    // changed.
    if (newWidth == oldWidth && newHeight == oldHeight)
    {
        return;
    }
    viewTexture_.width = view.width;
    viewTexture_.height = view.height;
    // Half the view, rounded down: 1281 by 721 gives 640 by 360. Only the nominal sizes change
    // here; the device textures keep their size until next created.
    halfViewTexture_.width = view.width / 2;
    halfViewTexture_.height = view.height / 2;
    ReleaseDeviceObjects();
    CreateDevice();
}

void qoRenderer::ReleaseDeviceObjects()
{
    // ready_ goes false first so RenderFrame draws nothing while objects are missing.
    ready_ = false;
    SpritesOnDeviceLost();
    vertexBuffer_.reset();
    indexBuffer_.reset();
    reversedIndexBuffer_.reset();
    effect_.reset();
    depthStencil_.reset();
}

void qoRenderer::CreateDevice()
{
    // Every early return below leaves ready_ false, so RenderFrame stays idle after a failed
    // build.
    ready_ = false;
    if (!device_->Initialise())
    {
        ShowError("Unable to initialise DirectX", "Error");
        return;
    }
    gfx::Caps caps;
    if (!device_->GetCaps(caps))
    {
        ShowError("Failed to get device capabilities", "Error");
        return;
    }
    gfx::PresentParams params;
    params.width = ClientWidth();
    params.height = ClientHeight();
    params.swapInterval = 1;
    params.hardwareVertexProcessing = caps.hardwareVertexProcessing;
    // An existing device is reset with the new parameters; otherwise one is created.
    if (device_->HasDevice())
    {
        if (!device_->Reset(params))
        {
            ShowError("Error resetting DirectX device", "Error!");
            return;
        }
    }
    else if (!device_->CreateDevice(params))
    {
        ShowError("Error initialising DirectX", "Error!");
        return;
    }

    device_->SetRenderState(gfx::RenderState::MultisampleAntialias, 0);
    // The depth-stencil matches the client size, not the view size.
    depthStencil_ = device_->CreateDepthStencil(params.width, params.height);
    device_->SetRenderState(gfx::RenderState::Lighting, 0);
    device_->SetRenderState(gfx::RenderState::CullMode, gfx::kCullNone);
    device_->SetRenderState(gfx::RenderState::ZEnable, 1);
    device_->SetRenderState(gfx::RenderState::StencilEnable, 0);
    device_->SetRenderState(gfx::RenderState::MultisampleAntialias, 0);

    vertexBuffer_ = device_->CreateVertexBuffer(gfx::kVertexCapacity);
    indexBuffer_ = FilledQuadIndices(*device_, gfx::kQuadCapacity, false);
    // The opaque texels of a frame lie among the quads the pool can hold and the composition quad after
    // them, not anywhere in the vertex buffer.
    reversedIndexBuffer_ = FilledQuadIndices(*device_, pool_.Capacity() * kChunkSlots + 1, true);
    // A failed vertex declaration is reported but does not stop the build.
    if (!device_->CreateVertexDeclaration())
    {
        ShowError("Error creating vertex declaration.", "Error");
    }

    gfx::EffectResult result = device_->CreateEffectFromFile(kEffectPath);
    if (result.status != gfx::EffectStatus::Ok)
    {
        if (result.status == gfx::EffectStatus::CompileFailed)
        {
            debugStream << "\nCompile Errors:\n" << result.errors << "\n";
            ShowError(kEffectPath, "Error compiling");
        }
        else
        {
            ShowError(kEffectPath, "Error loading");
        }
        return;
    }
    if (result.effect == nullptr)
    {
        ShowError("Failed to load shader", "Error");
        return;
    }
    effect_ = std::move(result.effect);
    // The new effect counts as plain colour off, so PrepareBatch sets it on the first batch that
    // wants it.
    effectPlainColour_ = false;

    SpritesOnDeviceCreated();
    // FillNoise uploads into whatever device texture noiseTexture_ holds at this point and logs
    // when it has none.
    FillNoise();
    // A new view texture holds nothing yet.
    clearViewTexture_ = true;
    // The effect is not tested here, since a missing effect has already returned; deviceBuilds_
    // counts successful builds only.
    ready_ = vertexBuffer_ != nullptr && indexBuffer_ != nullptr && depthStencil_ != nullptr;
    deviceBuilds_ += ready_ ? 1 : 0;
}

void qoRenderer::FillNoise()
{
    std::vector<uint32_t> noise(kNoiseSize * kNoiseSize);
    for (uint32_t& word : noise)
    {
        const uint32_t high = uint32_t(qoRand());
        // Each texel joins two qoRand results, the first shifted up 16 bits and XORed with the
        // second.
        word = (high << 16) ^ uint32_t(qoRand());
    }
    gfx::Texture* texture = noiseTexture_.Texture();
    if (texture == nullptr || !texture->Upload(0, 0, kNoiseSize, kNoiseSize, noise.data(), kNoiseSize))
    {
        debugStream << "Failed to lock surface.\n";
    }
}

void qoRenderer::RecreateOwnTextures()
{
    // Each applies its requested divisor before re-creating.
    noiseTexture_.Recreate();
    halfViewTexture_.Recreate();
    viewTexture_.Recreate();
}

bool qoRenderer::AddScene(qo_render_scene* scene)
{
    std::lock_guard<std::mutex> lock(scenesMutex_);
    // The mutex is held for the whole check and insert; null scenes, scenes already drawn and a
    // full list are refused.
    if (scene == nullptr || scene->IsDrawn() || sceneCount_ >= kMaxRenderScenes)
    {
        return false;
    }
    scene->AddRef();
    // The depth slot is the scene's position in the list, 0 for the first.
    scene->SetDepthSlot(sceneCount_);
    scene->SetDrawn();
    scenes_[sceneCount_++] = scene;
    return true;
}

void qoRenderer::AppendToFrame(RenderPrimitive* primitive)
{
    // Primitives form an intrusive singly linked list through link; clearing it ends the list at
    // the new tail. ClearFrameList only drops head and tail, not the links.
    primitive->link = nullptr;
    if (frameTail_ == nullptr)
    {
        frameHead_ = primitive;
    }
    else
    {
        frameTail_->link = primitive;
    }
    frameTail_ = primitive;
}

void qoRenderer::ClearFrameList()
{
    frameHead_ = nullptr;
    frameTail_ = nullptr;
}

void qoRenderer::SetPremultipliedBlend()
{
    device_->SetRenderState(gfx::RenderState::AlphaBlendEnable, 1);
    // Premultiplied alpha: result = source + destination × (1 - source alpha).
    device_->SetRenderState(gfx::RenderState::SrcBlend, gfx::kBlendOne);
    device_->SetRenderState(gfx::RenderState::DestBlend, gfx::kBlendInvSrcAlpha);
}

void qoRenderer::TargetTexture(RenderTexture& texture)
{
    if (texture.Texture() != nullptr)
    {
        device_->SetRenderTarget(*texture.Texture());
    }
    // The depth-stencil is bound even when the texture has no device texture, which leaves the
    // previous render target.
    device_->SetDepthStencil(depthStencil_.get());
}

void qoRenderer::TargetBackBuffer()
{
    device_->SetRenderTargetBackBuffer();
    // Back-buffer drawing runs without a depth buffer.
    device_->SetDepthStencil(nullptr);
}

void qoRenderer::RenderFrame()
{
    if (!ready_ || ClientWidth() == 0 || ClientHeight() == 0)
    {
        return;
    }
    BeginFrame();
    uint32_t first = 0;
    uint32_t run = 0;
    bool inRun = false;
    for (uint32_t i = 0; i < batchCount_; ++i)
    {
        const RenderBatch& batch = batches_[i];
        // Only the last batch, outside a texel run, may be replaced by the composition copy; when
        // the copy succeeds it is not drawn.
        if (i + 1 == batchCount_ && !inRun && CopyComposition(batch))
        {
            break;
        }
        // first to end is this batch's frame-wide quad range, the same numbering as the texel
        // runs.
        const uint32_t end = first + batch.quads;
        // Runs may start and end inside a batch whose key the scene before or after shares: the batch is
        // drawn in pieces around them.
        for (uint32_t begin = first; begin < end;)
        {
            // Example: batch quads 0 to 9 and a run from 4 to 7 draw 0 to 3 blended, the opaque
            // texels of 4 to 6, then 4 to 6 blended under ZFunc Less, then 7 to 9 under LessEqual.
            if (!inRun && run < texelRunCount_ && texelRuns_[run].firstQuad < end)
            {
                const TexelRun& texels = texelRuns_[run];
                if (texels.firstQuad > begin)
                {
                    DrawBatch(begin, texels.firstQuad - begin, batch);
                    begin = texels.firstQuad;
                }
                // The opaque pass covers the whole run, even into later batches, before any of it
                // is blended.
                DrawOpaqueTexels(i, first, texels.firstQuad, texels.endQuad);
                // Their depth is in place now: the blended pass skips them and what lies behind them.
                device_->SetRenderState(gfx::RenderState::ZFunc, gfx::kCmpLess);
                inRun = true;
                continue;
            }
            // Inside a run drawing stops at the run's end or the batch's end, whichever is first;
            // a run that goes on past this batch carries into the next.
            const uint32_t stop = inRun ? std::min(end, texelRuns_[run].endQuad) : end;
            DrawBatch(begin, stop - begin, batch);
            begin = stop;
            if (inRun && begin == texelRuns_[run].endQuad)
            {
                device_->SetRenderState(gfx::RenderState::ZFunc, gfx::kCmpLessEqual);
                inRun = false;
                ++run;
            }
        }
        first = end;
    }
    // A run still open after the last batch gets its depth test restored.
    if (inRun)
    {
        device_->SetRenderState(gfx::RenderState::ZFunc, gfx::kCmpLessEqual);
    }
    EndFrame();
}

bool qoRenderer::CopyComposition(const RenderBatch& batch)
{
    gfx::Texture* view = viewTexture_.Texture();
    // The copy applies only in a fast frame, to a one-quad batch matching the stored composition
    // key and fog, with a view texture of exactly the view size that fits in the window.
    if (!fastFrame_ || batch.quads != 1 || batch.key != composition_.key || batch.fog != composition_.fog ||
        view == nullptr || view->Width() != ViewWidth() || view->Height() != ViewHeight())
    {
        return false;
    }
    if (ClientWidth() < ViewWidth() || ClientHeight() < ViewHeight())
    {
        return false;
    }
    // The composition quad maps the view's texels one to one onto the window, centred; where a bar is
    // odd its edges fall on pixel centres and the rasterizer leaves the nearer row or column to the bar.
    const uint32_t left = (ClientWidth() - ViewWidth() + 1) / 2;
    // Example: client 1920 and view 1281 give left (639 + 1) / 2 = 320.
    const uint32_t top = (ClientHeight() - ViewHeight() + 1) / 2;
    TargetBackBuffer();
    // Only the bars are cleared when nothing was cleared yet and all bar clears succeed; otherwise
    // the whole back buffer is cleared.
    const bool barsOnly = !backBufferCleared_ && ClearBars(left, top);
    if (!barsOnly)
    {
        ClearBackBuffer();
    }
    if (device_->CopyToBackBufferFlipped(*view, left, top))
    {
        // The flag keeps EndFrame's clear from wiping the copied picture.
        backBufferCleared_ = true;
        return true;
    }
    // The quad goes over a cleared view area, as in plain frames.
    ClearBackBuffer();
    return false;
}

void qoRenderer::ClearBackBuffer()
{
    // At most one full clear per frame; BeginFrame resets the flag.
    if (backBufferCleared_)
    {
        return;
    }
    backBufferCleared_ = true;
    if (!device_->Clear(gfx::kClearTarget, 0, 1.0f, 0))
    {
        ShowError("Clearing failed2..", "Error");
    }
}

bool qoRenderer::ClearBars(uint32_t left, uint32_t top)
{
    const uint32_t width = ClientWidth();
    const uint32_t height = ClientHeight();
    const uint32_t right = left + ViewWidth();
    const uint32_t bottom = top + ViewHeight();
    struct Bar
    {
        uint32_t left, top, width, height;
    };
    // Top and bottom span the full width and left and right fill between them, so the bars tile
    // the window round the view; empty bars are skipped.
    const Bar bars[] = {{0, 0, width, top},
                        {0, bottom, width, height - bottom},
                        {0, top, left, bottom - top},
                        {right, top, width - right, bottom - top}};
    for (const Bar& bar : bars)
    {
        if (bar.width != 0 && bar.height != 0 &&
            !device_->ClearRect(bar.left, bar.top, bar.width, bar.height, 0))
        {
            return false;
        }
    }
    return true;
}

void qoRenderer::DrawOpaqueTexels(uint32_t batch, uint32_t batchFirstQuad, uint32_t begin, uint32_t end)
{
    // Quads the reversed buffer does not reach keep to the blended pass alone, which draws them right.
    const uint32_t reversedQuads = reversedIndexBuffer_ != nullptr ? reversedIndexBuffer_->Count() / 6 : 0;
    // A run reaching past the reversed buffer, or a missing effect, skips the pass altogether.
    if (end > reversedQuads || effect_ == nullptr)
    {
        return;
    }
    // The batches the run covers, last to first, each clipped to the run.
    uint32_t last = batch;
    uint32_t lastFirstQuad = batchFirstQuad;
    // Walks forward to the batch holding quad end - 1, tracking that batch's first quad.
    while (last + 1 < batchCount_ && lastFirstQuad + batches_[last].quads < end)
    {
        lastFirstQuad += batches_[last].quads;
        ++last;
    }
    effect_->SetOpaqueTexelsOnly(true);
    // i counts down from last to batch; lastFirstQuad is stepped back below so it stays batch i's
    // first quad.
    for (uint32_t i = last + 1; i-- > batch;)
    {
        const RenderBatch& current = batches_[i];
        const uint32_t from = std::max(begin, lastFirstQuad);
        const uint32_t to = std::min(end, lastFirstQuad + current.quads);
        if (from < to && PrepareBatch(current, true))
        {
            device_->SetVertexDeclaration();
            device_->SetStreamSource(vertexBuffer_.get(), sizeof(RenderVertex));
            device_->SetIndices(reversedIndexBuffer_.get());
            effect_->Begin();
            // Without its variant a technique draws no opaque texels first; the blended pass still draws
            // the whole picture, as each quad's depth is its own.
            if (effect_->BeginPass(0))
            {
                // Reversed slot reversedQuads - to holds quad to - 1: with 10 reversed quads, from
                // 3 and to 6, slots 4 to 6 give quads 5, 4, 3.
                device_->DrawIndexed(0, 0, gfx::kVertexCapacity, (reversedQuads - to) * 6, (to - from) * 2);
            }
            effect_->EndPass();
            effect_->End();
        }
        if (i > batch)
        {
            lastFirstQuad -= batches_[i - 1].quads;
        }
    }
    effect_->SetOpaqueTexelsOnly(false);
}

void qoRenderer::BeginFrame()
{
    TargetTexture(viewTexture_);
    // Only depth and stencil are cleared on the view texture; its colour carries over unless
    // clearViewTexture_ is set below.
    if (!device_->Clear(gfx::kClearZBuffer | gfx::kClearStencil, 0, 1.0f, 0))
    {
        ShowError("Clearing failed..", "Error");
    }
    TargetBackBuffer();
    backBufferCleared_ = false;
    // A fast frame's view is likely to be copied onto the back buffer, covering all of it but the bars:
    // the clear waits until the composition knows.
    if (!fastFrame_)
    {
        ClearBackBuffer();
    }
    device_->BeginScene();
    // Blending starts premultiplied with LessEqual depth testing, which RenderFrame tightens to
    // Less inside texel runs.
    SetPremultipliedBlend();
    device_->SetRenderState(gfx::RenderState::ZEnable, 1);
    device_->SetRenderState(gfx::RenderState::ZFunc, gfx::kCmpLessEqual);
    if (clearViewTexture_)
    {
        clearViewTexture_ = false;
        if (viewTexture_.Texture() != nullptr)
        {
            device_->SetRenderTarget(*viewTexture_.Texture());
            device_->Clear(gfx::kClearTarget, 0xFF000000u, 1.0f, 0);
        }
    }
}

void qoRenderer::DrawBatch(uint32_t firstQuad, uint32_t quadCount, uint32_t key, uint32_t fog)
{
    RenderBatch batch;
    batch.key = key;
    batch.fog = fog;
    DrawBatch(firstQuad, quadCount, batch);
}

void qoRenderer::DrawBatch(uint32_t firstQuad, uint32_t quadCount, const RenderBatch& batch)
{
    // An empty range or a failed PrepareBatch draws nothing.
    if (quadCount >= 1 && PrepareBatch(batch, false))
    {
        DrawQuads(firstQuad, quadCount);
    }
}

bool qoRenderer::PrepareBatch(const RenderBatch& batch, bool opaqueTexels)
{
    if (effect_ == nullptr)
    {
        return false;
    }
    const uint32_t key = batch.key;
    const uint32_t fog = batch.fog;
    // Plain-colour state reaches the effect only when it changes.
    if (batch.plainColour != effectPlainColour_)
    {
        effect_->SetPlainColour(batch.plainColour);
        effectPlainColour_ = batch.plainColour;
    }
    // Every batch starts on the view texture; blur and composition modes retarget below.
    TargetTexture(viewTexture_);
    const uint8_t mode = KeyMode(key);
    bool depthTest = true;
    bool depthWrite = true;
    if (mode != kModeFlatColour)
    {
        // An unknown texture index leaves the dimensions at 1 and binds no texture.
        RenderTexture* texture = FindRenderTexture(KeyTexture(key));
        const float fogColour[4] = {float((fog >> 16) & 0xFF) / 255.0f, float((fog >> 8) & 0xFF) / 255.0f,
                                    float(fog & 0xFF) / 255.0f, float(fog >> 24) / 255.0f};
        float dimensions[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        if (texture != nullptr)
        {
            // Inverse of the nominal size, not the divided device size.
            dimensions[0] = 1.0f / float(texture->width);
            dimensions[1] = 1.0f / float(texture->height);
        }
        switch (mode)
        {
        case kModeMain:
            effect_->SetTechnique("Main");
            break;
        case kModeMainNoFilter:
            effect_->SetTechnique("MainNoFilter");
            break;
        case kModePlainQuad:
            effect_->SetTechnique("PlainQuad");
            depthWrite = false;
            break;
        case kModeDitheredGradient:
            effect_->SetTechnique("DitheredGradient");
            depthWrite = false;
            // Example: a 1280 by 720 view gives 10 by 5.625.
            dimensions[0] = float(ViewWidth()) / 128.0f;
            dimensions[1] = float(ViewHeight()) / 128.0f;
            break;
        case kModeTrailSprite:
            effect_->SetTechnique("MainTrail");
            depthWrite = false;
            break;
        case kModeGlass:
            effect_->SetTechnique("Glass");
            depthWrite = false;
            break;
        case kModeBlur:
            TargetTexture(halfViewTexture_);
            effect_->SetTechnique("BlurX");
            depthTest = false;
            depthWrite = false;
            break;
        case kModeComposition:
            TargetBackBuffer();
            ClearBackBuffer();
            effect_->SetTechnique("Diffuse");
            depthTest = false;
            depthWrite = false;
            break;
        case kModeTrailBegin:
        case kModeTrailEnd:
            // Trail markers are never drawn; DrawBatch and DrawOpaqueTexels skip them on this
            // false.
            return false;
        default:
            // Unlisted modes keep the last technique set and write no depth.
            depthWrite = false;
            break;
        }
        effect_->SetTexture("diffuseTex", texture != nullptr ? texture->Texture() : nullptr);
        effect_->SetVector("fogColour", fogColour);
        effect_->SetVector("textureDimensionsInv", dimensions);
    }
    else
    {
        effect_->SetTechnique("FlatColour");
    }
    // Opaque batches draw unblended and write depth unless the mode turned it off; translucent
    // ones blend and write depth only in the opaque-texel pass.
    if ((KeyFlags(key) & kKeyTranslucent) == 0)
    {
        device_->SetRenderState(gfx::RenderState::AlphaBlendEnable, 0);
        device_->SetRenderState(gfx::RenderState::ZWriteEnable, depthWrite ? 1 : 0);
    }
    else
    {
        // Alpha-1 texels blend to themselves; their depth hides what the blended pass would cover.
        SetPremultipliedBlend();
        device_->SetRenderState(gfx::RenderState::ZWriteEnable, opaqueTexels ? 1 : 0);
    }
    device_->SetRenderState(gfx::RenderState::ZEnable, depthTest ? 1 : 0);
    return true;
}

void qoRenderer::DrawQuads(uint32_t firstQuad, uint32_t quadCount)
{
    device_->SetVertexDeclaration();
    device_->SetStreamSource(vertexBuffer_.get(), sizeof(RenderVertex));
    device_->SetIndices(indexBuffer_.get());
    effect_->Begin();
    effect_->BeginPass(0);
    // Forward buffer from index firstQuad × 6, two triangles per quad.
    device_->DrawIndexed(0, 0, gfx::kVertexCapacity, firstQuad * 6, quadCount * 2);
    effect_->EndPass();
    effect_->End();
}

void qoRenderer::EndFrame()
{
    TargetBackBuffer();
    // A frame without its composition still shows a cleared window.
    ClearBackBuffer();
    device_->EndScene();
    device_->Present();
    // The request is taken and cleared in one exchange after Present, so one request gives one
    // capture.
    if (screenshotRequest_.exchange(0, std::memory_order_relaxed) != 0)
    {
        CaptureScreenshot();
    }
}

void qoRenderer::CaptureScreenshot()
{
    gfx::Texture* view = viewTexture_.Texture();
    std::vector<uint32_t> pixels;
    if (view == nullptr || !device_->ReadRenderTarget(*view, pixels))
    {
        return;
    }
    const int32_t w = int32_t(view->Width());
    const int32_t h = int32_t(view->Height());
    qoImage source;
    // pixels must outlive source, which wraps its memory.
    source.Wrap(pixels.data(), uint32_t(w), uint32_t(h));
    ImageRect from;
    // A centred h by h/2 window: for 1280 by 720, rows 180 to 540 and columns 280 to 1000.
    from.top = h / 4;
    from.left = (w - h) / 2;
    from.bottom = h / 4 + h / 2;
    from.right = (w - h) / 2 + h;
    ImageRect to;
    to.top = 1;
    to.left = 1;
    to.bottom = int32_t(kScreenshotHeight) - 1;
    to.right = int32_t(kScreenshotWidth) - 1;
    screenshotImage_.Clear();
    screenshotImage_.ScaledBlit(source, from, to);
    screenshotImage_.FlipVertical();
    screenshotImage_.Sharpen();
    // On a failed write both stay null and zero and the level picture keeps its last copy.
    PoolFree(screenshotPng_);
    screenshotPng_ = nullptr;
    screenshotPngSize_ = 0;
    if (WritePngToMemory(screenshotImage_, &screenshotPng_, &screenshotPngSize_) != 1)
    {
        screenshotPng_ = nullptr;
        screenshotPngSize_ = 0;
        return;
    }
    SetLevelPicture(screenshotPng_, screenshotPngSize_);
    SpritesSetScreenshot(screenshotPng_, screenshotPngSize_);
}

std::vector<uint8_t> qoRenderer::LevelPicture() const
{
    std::lock_guard lock(levelPictureMutex_);
    // Returns a copy taken under the lock.
    return levelPicture_;
}

void qoRenderer::SetLevelPicture(const uint8_t* png, size_t size)
{
    std::lock_guard lock(levelPictureMutex_);
    // A null png stores an empty picture.
    levelPicture_.assign(png, png == nullptr ? png : png + size);
}
