/*
 * Queues sprite frames from the sprite manager as one textured quad per piece, either on a given
 * layer or on the trail layer set by BeginTrail. Both paths resolve sprite and frame, build one
 * rotation-scale transform whose scale is multiplied by the layer's parallax, key the quads by the
 * sprite buffer's texture, and after each successful QueuePrimitive have the buffer map the queued
 * quad for the sprite's set.
 */
#include "core/value_types.h"
#include "graphics/render_scene.h"
#include "graphics/sprite_buffer.h"
#include "graphics/sprite_manager.h"
#include "graphics/sprite_set.h"

namespace
{
QuadTransform SpriteTransform(float x, float y, float rotation, float scaleX, float scaleY)
{
    // Position goes to px, py and the 2x2 rotation-scale matrix to a to d.
    const matrix2x2 m = MatrixFromRotationScale(rotation, scaleX, scaleY);
    QuadTransform transform;
    transform.px = x;
    transform.py = y;
    transform.a = m.xx;
    transform.b = m.xy;
    transform.c = m.yx;
    transform.d = m.yy;
    return transform;
}

// One textured quad for one piece of a frame, coloured and marked translucent as the frame asks.
RenderPrimitive PieceQuad(const SpritePiece& piece, const SpriteFrame& frame, const QuadTransform& transform,
                          uint32_t colour, uint32_t key)
{
    RenderPrimitive quad{};
    quad.Init();
    SetPieceQuad(quad, piece, transform);
    quad.SetColour(colour, key, kDefaultFogWord);
    // kKeyTranslucent makes PrepareBatch blend the quad premultiplied.
    if (frame.translucent != 0)
    {
        quad.key |= uint32_t(kKeyTranslucent) << 24;
    }
    return quad;
}
} // namespace

void qo_render_scene::QueueSprite(uint32_t layer, uint32_t subLayer, uint32_t sprite, uint32_t frame,
                                  uint8_t drawMode, uint32_t palette, uint32_t colour, qoSpriteBuffer* buffer,
                                  float x, float y, float rotation, float scaleX, float scaleY)
{
    const RenderLayer& record = Layer(layer);
    // A hidden layer, a missing manager or buffer, or an unknown sprite or frame queues nothing
    // and reports nothing.
    if (record.visible == 0 || spriteManager_ == nullptr || buffer == nullptr)
    {
        return;
    }
    const Sprite* source = spriteManager_->GetSprite(sprite);
    const SpriteFrame* spriteFrame = source != nullptr ? source->GetFrame(frame, palette) : nullptr;
    if (spriteFrame == nullptr)
    {
        return;
    }
    const QuadTransform transform =
        SpriteTransform(x, y, rotation, scaleX * record.parallax, scaleY * record.parallax);
    const uint32_t key = MakeKey(buffer->TextureIndex(), drawMode, 0);
    for (uint32_t i = 0; i < spriteFrame->pieceCount; ++i)
    {
        // Pieces are contiguous from firstPiece; the first missing one ends the frame, leaving
        // earlier pieces queued.
        const SpritePiece* piece = source->GetPiece(spriteFrame->firstPiece + i);
        if (piece == nullptr)
        {
            break;
        }
        RenderPrimitive quad = PieceQuad(*piece, *spriteFrame, transform, colour, key);
        // When QueuePrimitive returns null the piece is dropped without being mapped.
        if (RenderPrimitive* queued = QueuePrimitive(quad, layer, subLayer))
        {
            buffer->MapQuadToSlot(*queued, source->set);
        }
    }
}

void qo_render_scene::QueueTrailSprite(uint32_t sprite, uint32_t frame, qoSpriteBuffer* buffer,
                                       uint32_t colour, float a, float b, float k, float x, float y,
                                       float rotation, float scaleX, float scaleY)
{
    const RenderLayer& record = Layer(trailLayer);
    if (record.visible == 0 || spriteManager_ == nullptr || buffer == nullptr)
    {
        return;
    }
    const Sprite* source = spriteManager_->GetSprite(sprite);
    // Trail sprites always use palette 0.
    const SpriteFrame* spriteFrame = source != nullptr ? source->GetFrame(frame, 0) : nullptr;
    if (spriteFrame == nullptr)
    {
        return;
    }
    const QuadTransform transform =
        SpriteTransform(x, y, rotation, scaleX * record.parallax, scaleY * record.parallax);
    const uint32_t key = MakeKey(buffer->TextureIndex(), kModeTrailSprite, 0);
    const float alpha = float(colour >> 24) / 255.0f;
    for (uint32_t i = 0; i < spriteFrame->pieceCount; ++i)
    {
        const SpritePiece* piece = source->GetPiece(spriteFrame->firstPiece + i);
        if (piece == nullptr)
        {
            break;
        }
        RenderPrimitive quad = PieceQuad(*piece, *spriteFrame, transform, colour, key);
        for (RenderVertex& vertex : quad.vertices)
        {
            // Every vertex gets a·k and b·k, its offset from (x, y - 48), the colour's alpha (0x80
            // gives 0.502) and 1.
            vertex.texcoord0[2] = a * k;
            vertex.texcoord0[3] = b * k;
            vertex.texcoord1[0] = vertex.position[0] - x;
            vertex.texcoord1[1] = vertex.position[1] - (y - 48.0f);
            vertex.texcoord1[2] = alpha;
            vertex.texcoord1[3] = 1.0f;
        }
        if (RenderPrimitive* queued = QueuePrimitive(quad, trailLayer, trailSubLayer))
        {
            // Set after queueing: the colour with alpha forced to 0xFF.
            queued->fog = colour | 0xFF000000u;
            buffer->MapQuadToSlot(*queued, source->set);
        }
    }
}
