/*
 * Turns one frame of a sprite into render quads queued in a scene, one per piece. Both queue
 * functions follow the same path. Lookup checks the scene's manager, the buffer and the frame
 * count, and the layer's visibility gates everything. SpriteTransform builds the rotation and
 * scale matrix with the layer's parallax folded into the scale. Each piece's quad is keyed to the
 * buffer's texture and mapped into the buffer after it is queued. The trail variant adds
 * per-vertex parameters and a fog word.
 */
#include "graphics/entity_sprites_queue.h"

#include "core/value_types.h"
#include "graphics/render_scene.h"
#include "graphics/sprite_buffer.h"
#include "graphics/sprite_manager.h"

#include <algorithm>

namespace
{
QuadTransform SpriteTransform(float x, float y, float rotation, float scaleX, float scaleY)
{
    // Degrees times pi/180 give radians, and FastSin of pi/2 minus the angle is the cosine. At 0
    // degrees a = scaleX, d = scaleY and b = c = 0. At 90 degrees co = 0 and si = -1, so a = d =
    // 0, b = scaleX and c = -scaleY.
    const float co = FastSin(1.5707963f - rotation * 0.017453292f);
    const float si = FastSin(-rotation * 0.017453292f);
    QuadTransform transform;
    transform.px = x;
    transform.py = y;
    transform.a = co * scaleX;
    transform.b = -(si * scaleX);
    transform.c = si * scaleY;
    transform.d = co * scaleY;
    return transform;
}

// The sprite and frame to draw, or null when there is nothing to draw.
const Sprite* Lookup(const qo_render_scene& scene, uint32_t sprite, qoSpriteBuffer* buffer)
{
    // The manager comes from the scene, not from the entity's own manager.
    qoSpriteManager* manager = scene.SpriteManager();
    if (manager == nullptr || buffer == nullptr)
        return nullptr;
    const Sprite* found = manager->GetSprite(sprite);
    // Frameless sprites are rejected here, so callers can ask for frames without a further check.
    return found != nullptr && found->FrameCount() > 0 ? found : nullptr;
}
} // namespace

uint32_t QueueSceneSprite(qo_render_scene& scene, uint32_t layer, uint32_t subLayer, uint32_t sprite,
                          uint32_t frame, uint8_t drawMode, uint32_t palette, uint32_t colour,
                          qoSpriteBuffer* buffer, float x, float y, float rotation, float scaleX,
                          float scaleY)
{
    const Sprite* found = Lookup(scene, sprite, buffer);
    RenderLayer& record = scene.Layer(layer);
    // The layer record is fetched before this check. Either failure queues nothing.
    if (found == nullptr || record.visible == 0)
        return 0;
    const SpriteFrame* chosen = found->GetFrame(frame, palette);
    if (chosen == nullptr)
        return 0;
    const QuadTransform transform =
        SpriteTransform(x, y, rotation, scaleX * record.parallax, scaleY * record.parallax);
    const uint8_t flags = chosen->translucent != 0 ? kKeyTranslucent : 0;
    uint32_t queued = 0;
    for (uint32_t i = 0; i < chosen->pieceCount; ++i)
    {
        const SpritePiece* piece = found->GetPiece(chosen->firstPiece + i);
        // A missing piece ends the loop, and quads already queued still count.
        if (piece == nullptr)
            break;
        RenderPrimitive quad;
        quad.Init();
        SetPieceQuad(quad, *piece, transform);
        quad.SetColour(colour, MakeKey(buffer->TextureIndex(), drawMode, 0), kDefaultFogWord);
        // Applied after SetColour builds the key, putting the translucency flag in its top byte.
        quad.key |= uint32_t(flags) << 24;
        // A null slot means the scene took no quad. That quad is neither mapped nor counted.
        if (RenderPrimitive* slot = scene.QueuePrimitive(quad, layer, subLayer))
        {
            // Mapping works on the scene's copy, since the local quad is discarded.
            buffer->MapQuadToSlot(*slot, found->set);
            ++queued;
        }
    }
    return queued;
}

uint32_t QueueSceneTrailSprite(qo_render_scene& scene, uint32_t sprite, uint32_t frame,
                               qoSpriteBuffer* buffer, uint32_t colour, float a, float b, float k, float x,
                               float y, float rotation, float scaleX, float scaleY)
{
    const Sprite* found = Lookup(scene, sprite, buffer);
    const uint32_t layer = scene.trailLayer;
    const uint32_t subLayer = scene.trailSubLayer;
    RenderLayer& record = scene.Layer(layer);
    if (found == nullptr || record.visible == 0)
        return 0;
    const uint32_t length = found->AnimationLength();
    // The frame is clamped to the animation. Frame 10 on a length of 4 picks frame 3, and a length
    // of 0 picks frame 0. The palette is always 0.
    const SpriteFrame* chosen = found->GetFrame(length == 0 ? 0 : std::min(frame, length - 1), 0);
    if (chosen == nullptr)
        return 0;
    const QuadTransform transform =
        SpriteTransform(x, y, rotation, scaleX * record.parallax, scaleY * record.parallax);
    const uint8_t flags = chosen->translucent != 0 ? kKeyTranslucent : 0;
    // The top byte of colour as 0..1, so 0x80 gives about 0.502.
    const float alpha = float(colour >> 24) / 255.0f;
    uint32_t queued = 0;
    for (uint32_t i = 0; i < chosen->pieceCount; ++i)
    {
        const SpritePiece* piece = found->GetPiece(chosen->firstPiece + i);
        if (piece == nullptr)
            break;
        RenderPrimitive quad;
        quad.Init();
        SetPieceQuad(quad, *piece, transform);
        quad.SetColour(colour, MakeKey(buffer->TextureIndex(), kModeTrailSprite, 0), kDefaultFogWord);
        quad.key |= uint32_t(flags) << 24;
        // Runs after SetPieceQuad, so the positions used for the offsets are already transformed.
        for (RenderVertex& vertex : quad.vertices)
        {
            vertex.texcoord0[2] = a * k;
            vertex.texcoord0[3] = b * k;
            vertex.texcoord1[0] = vertex.position[0] - x;
            vertex.texcoord1[1] = vertex.position[1] - (y - 48.0f);
            vertex.texcoord1[2] = alpha;
            vertex.texcoord1[3] = 1.0f;
        }
        if (RenderPrimitive* slot = scene.QueuePrimitive(quad, layer, subLayer))
        {
            // The fog word is set on the queued slot, with the colour's alpha forced to full.
            slot->fog = colour | 0xFF000000u;
            buffer->MapQuadToSlot(*slot, found->set);
            ++queued;
        }
    }
    return queued;
}
