#include "core/debug_stream.h"
#include "graphics/render_scene.h"
#include "graphics/renderer.h"

#include <cstring>

namespace
{
// Depth between two quads of one bucket that get depths of their own: four steps of a 24-bit depth
// buffer, so that rounding never merges two.
constexpr float kQuadDepthStep = 1.0f / float(1 << 22);

bool WritesDepth(uint8_t mode)
{
    return mode == kModeFlatColour || mode == kModeMain || mode == kModeMainNoFilter;
}

// Draw modes whose fragments depend on nothing drawn earlier in the frame and are depth tested: their
// alpha-1 fragments may move ahead of the blended ones. The trail markers draw nothing.
bool DrawsOnItsOwn(uint8_t mode)
{
    switch (mode)
    {
    case kModeFlatColour:
    case kModeMain:
    case kModeMainNoFilter:
    case kModePlainQuad:
    case kModeDitheredGradient:
    case kModeTrailBegin:
    case kModeTrailSprite:
    case kModeTrailEnd:
        return true;
    default:
        return false;
    }
}

bool HasPlainColour(const RenderPrimitive& primitive)
{
    if ((primitive.fog >> 24) != 0)
    {
        return false;
    }
    for (const RenderVertex& vertex : primitive.vertices)
    {
        if (vertex.texcoord1[0] != 1.0f || vertex.texcoord1[1] != 1.0f || vertex.texcoord1[2] != 1.0f)
        {
            return false;
        }
    }
    return true;
}

void PlaceAt(RenderPrimitive& primitive, float z)
{
    for (RenderVertex& vertex : primitive.vertices)
    {
        vertex.position[2] = z;
        vertex.position[3] = 1.0f;
    }
}
} // namespace

// Quads of one bucket at one depth, or, where the bucket has room, each at a depth of its own, nearer
// the later it was queued: opaque quads first, translucent ones nearer still, so that each still covers
// what it covered at the shared depth.
qoRenderer::BucketPlan qoRenderer::PlanBucket(PrimitiveChunk* chunk, float room, bool frontToBack)
{
    BucketPlan plan;
    bool opaqueWriteDepth = true;
    for (; chunk != nullptr; chunk = chunk->next)
    {
        for (uint32_t s = 0; s < chunk->count; ++s)
        {
            const RenderPrimitive& primitive = chunk->slots[s];
            const uint8_t mode = KeyMode(primitive.key);
            plan.drawsOnItsOwn = plan.drawsOnItsOwn && DrawsOnItsOwn(mode);
            if (primitive.IsTranslucent())
            {
                ++plan.translucent;
            }
            else
            {
                ++plan.opaque;
                opaqueWriteDepth = opaqueWriteDepth && WritesDepth(mode);
            }
        }
    }
    plan.opaqueNearestFirst =
        frontToBack && opaqueWriteDepth && plan.opaque > 1 && float(plan.opaque + 1) * kQuadDepthStep < room;
    plan.opaqueDepths = plan.opaqueNearestFirst ? plan.opaque : 0;
    plan.translucentFits = float(plan.opaqueDepths + plan.translucent + 2) * kQuadDepthStep < room;
    return plan;
}

void qoRenderer::CollectOpaque(PrimitiveChunk* chunk, const BucketPlan& plan, float z)
{
    if (!plan.opaqueNearestFirst)
    {
        for (; chunk != nullptr; chunk = chunk->next)
        {
            for (uint32_t s = 0; s < chunk->count; ++s)
            {
                if (!chunk->slots[s].IsTranslucent())
                {
                    PlaceAt(chunk->slots[s], z);
                    AppendToFrame(&chunk->slots[s]);
                }
            }
        }
        return;
    }
    // Every one writes depth and covers the earlier ones by its nearer depth, so the latest goes first
    // and the depth test spares the fragments it hides.
    RenderPrimitive* head = nullptr;
    RenderPrimitive* tail = nullptr;
    for (; chunk != nullptr; chunk = chunk->next)
    {
        for (uint32_t s = 0; s < chunk->count; ++s)
        {
            RenderPrimitive& primitive = chunk->slots[s];
            if (primitive.IsTranslucent())
            {
                continue;
            }
            PlaceAt(primitive, z);
            z -= kQuadDepthStep;
            primitive.link = head;
            head = &primitive;
            tail = tail != nullptr ? tail : &primitive;
        }
    }
    if (head != nullptr)
    {
        (frameTail_ == nullptr ? frameHead_ : frameTail_->link) = head;
        frameTail_ = tail;
    }
}

void qoRenderer::CollectTranslucent(PrimitiveChunk* chunk, float z, float zStep, TexelRun& run)
{
    for (; chunk != nullptr; chunk = chunk->next)
    {
        for (uint32_t s = 0; s < chunk->count; ++s)
        {
            RenderPrimitive& primitive = chunk->slots[s];
            if (!primitive.IsTranslucent())
            {
                continue;
            }
            PlaceAt(primitive, z);
            z -= zStep;
            AppendToFrame(&primitive);
            run.first = run.first != nullptr ? run.first : &primitive;
            run.last = &primitive;
        }
    }
}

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
    RenderPrimitive* const head = frameHead_;
    RenderPrimitive* const tail = frameTail_;
    CollectScenes(fastFrame_);
    SpritesFill();
    BuildCompositionQuad();
    AppendToFrame(&composition_);
    if (!WalkFrame() && fastFrame_)
    {
        // Cut at the batch limit, the frame would lose other quads than the plain order loses.
        frameHead_ = head;
        frameTail_ = tail;
        if (frameTail_ != nullptr)
        {
            frameTail_->link = nullptr;
        }
        CollectScenes(false);
        AppendToFrame(&composition_);
        WalkFrame();
    }
}

void qoRenderer::CollectScenes(bool frontToBack)
{
    std::lock_guard<std::mutex> lock(scenesMutex_);
    texelRunCount_ = 0;
    for (uint32_t k = 0; k < sceneCount_; ++k)
    {
        qo_render_scene& scene = *scenes_[k];
        const uint32_t n = scene.BucketCount();
        const uint32_t slot = scene.DepthSlot();
        auto depth = [&](uint32_t i)
        { return 0.999f - ((float(i) / float(n)) * 0.03125f + float(slot) * 0.03125f); };
        if (plans_.size() < n)
        {
            plans_.resize(n);
        }
        bool split = frontToBack;
        bool anyTranslucent = false;
        for (uint32_t i = 0; i < n; ++i)
        {
            plans_[i] = PlanBucket(scene.BucketHead(i), depth(i) - depth(i + 1), frontToBack);
            split = split && plans_[i].drawsOnItsOwn && plans_[i].translucentFits;
            anyTranslucent = anyTranslucent || plans_[i].translucent != 0;
        }
        for (uint32_t i = n; i-- > 0;)
        {
            CollectOpaque(scene.BucketHead(i), plans_[i], depth(i));
        }
        TexelRun run;
        for (uint32_t i = 0; i < n; ++i)
        {
            // Split, each translucent quad lies strictly nearer than the bucket's opaque ones, so that the
            // blended pass can turn away, by a strict depth test, the opaque texels drawn before it.
            const float z = depth(i) - float(plans_[i].opaqueDepths + (split ? 1 : 0)) * kQuadDepthStep;
            CollectTranslucent(scene.BucketHead(i), z, split ? kQuadDepthStep : 0.0f, run);
        }
        if (split && anyTranslucent)
        {
            texelRuns_[texelRunCount_++] = run;
        }
    }
}

bool qoRenderer::WalkFrame()
{
    batchCount_ = 0;
    gfx::Vertex* out = vertexBuffer_ != nullptr ? vertexBuffer_->Lock(true) : nullptr;
    if (out == nullptr)
    {
        if (vertexBuffer_ != nullptr)
        {
            ShowError("Error locking vertex buffer", "Error");
        }
        return true;
    }
    const uint32_t quadCapacity = vertexBuffer_->Capacity() / 4;
    uint32_t vertexCount = 0;
    uint32_t quads = 0;
    uint32_t currentKey = 0;
    uint32_t currentFog = kDefaultFogWord;
    bool plainColour = fastFrame_;
    // Texel runs become quad ranges: known by their first and last primitives, which come in order.
    uint32_t run = 0;
    uint32_t runsPlaced = 0;
    // False when the primitive would need a batch or a quad beyond the given limits.
    auto append = [&](const RenderPrimitive& primitive, uint32_t batchLimit, uint32_t quadLimit)
    {
        if (primitive.key != currentKey || primitive.fog != currentFog)
        {
            if (quads != 0)
            {
                batches_[batchCount_++] = RenderBatch{quads, currentKey, currentFog, plainColour};
            }
            quads = 0;
            plainColour = fastFrame_;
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
        if (run < texelRunCount_ && &primitive == texelRuns_[run].first)
        {
            texelRuns_[run].firstQuad = vertexCount / 4;
            texelRuns_[run].endQuad = vertexCount / 4;
            runsPlaced = run + 1;
        }
        std::memcpy(out + vertexCount, primitive.vertices, sizeof primitive.vertices);
        vertexCount += 4;
        ++quads;
        plainColour = plainColour && HasPlainColour(primitive);
        if (run < runsPlaced)
        {
            texelRuns_[run].endQuad = vertexCount / 4;
            run += &primitive == texelRuns_[run].last ? 1 : 0;
        }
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
        batches_[batchCount_++] = RenderBatch{quads, currentKey, currentFog, plainColour};
    }
    // Once per run of cut frames, so a scene that stays too busy does not flood the log.
    if (cut && !framesCut_)
    {
        debugStream << "Too many batches in a frame, the rest of the scene is not drawn\n";
    }
    framesCut_ = cut;
    texelRunCount_ = runsPlaced;
    vertexBuffer_->Unlock(vertexCount);
    return !cut;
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
