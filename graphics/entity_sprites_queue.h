#pragma once

#include <cstdint>

class qo_render_scene;
class qoSpriteBuffer;

// Queues one quad per piece of a sprite's frame into a scene, each mapped into the sprite buffer's
// cells: sprite is the index in the sprite manager's table, frame and palette are clamped to the
// sprite's, rotation is in degrees. Nothing is queued for an invisible layer, a sprite without frames
// or without a buffer. Returns the number of quads queued.
uint32_t QueueSceneSprite(qo_render_scene& scene, uint32_t layer, uint32_t subLayer, uint32_t sprite,
                          uint32_t frame, uint8_t drawMode, uint32_t palette, uint32_t colour,
                          qoSpriteBuffer* buffer, float x, float y, float rotation, float scaleX,
                          float scaleY);

// As QueueSceneSprite for the trail technique, into the scene's trail layer: palette 0, the trail
// parameters (a x k, b x k) in every vertex's TEXCOORD0 z and w, the vertex's offset from (x, y - 48)
// and the colour's alpha in TEXCOORD1, and the colour as the quad's fog word.
uint32_t QueueSceneTrailSprite(qo_render_scene& scene, uint32_t sprite, uint32_t frame,
                               qoSpriteBuffer* buffer, uint32_t colour, float a, float b, float k, float x,
                               float y, float rotation, float scaleX, float scaleY);
