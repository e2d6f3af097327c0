/*
 * Turns drawing calls on qo_render_scene into queued quads: each method builds a RenderPrimitive
 * from a box transform, a colour and a key of texture index, mode and flags, then passes it to
 * QueuePrimitive with its layer and sub-layer. Boxes are given by centre, size and rotation, so
 * corner-based calls convert first. Glass panels queue a blur of the view before the glass box,
 * and trails are bracketed by marker quads on the trail layer.
 */
#include "graphics/render_scene.h"
#include "graphics/renderer.h"

#include <cmath>

void qo_render_scene::QueueBox(uint32_t layer, uint32_t subLayer, const QuadTransform& box, uint32_t colour,
                               uint32_t key)
{
    RenderPrimitive primitive;
    primitive.Init();
    primitive.SetQuad(box);
    primitive.SetColour(colour, key, kDefaultFogWord);
    QueuePrimitive(primitive, layer, subLayer);
}

void qo_render_scene::DrawRectangle(uint32_t layer, uint32_t subLayer, float x1, float y1, float x2, float y2,
                                    float rotation, uint32_t colour)
{
    // Corners become centre and size: (10,20)-(30,60) gives centre (20,40), 20 wide and 40 high.
    QueueBox(layer, subLayer, BoxTransform((x1 + x2) / 2.0f, (y1 + y2) / 2.0f, x2 - x1, y2 - y1, rotation),
             colour, MakeKey(0, kModeFlatColour, 0));
}

void qo_render_scene::DrawLine(uint32_t layer, uint32_t subLayer, float x1, float y1, float x2, float y2,
                               float width, uint32_t colour)
{
    // A line is a box of length by width on the midpoint, turned to the line's direction (atan2's
    // radians times the factor give degrees): (0,0)-(3,4) gives length 5 at about 53.13 degrees.
    const float dx = x2 - x1;
    const float dy = y2 - y1;
    const float length = std::sqrt(dx * dx + dy * dy);
    const float angle = std::atan2(dy, dx) * 57.295784f;
    QueueBox(layer, subLayer, BoxTransform((x1 + x2) / 2.0f, (y1 + y2) / 2.0f, length, width, angle), colour,
             MakeKey(0, kModeFlatColour, 0));
}

namespace
{
// Writes an 0xAARRGGBB colour as normalised red, green, blue, alpha: 0x80FF0000 gives (1, 0, 0,
// 0.502).
void SetVertexColour(RenderVertex& vertex, uint32_t colour)
{
    vertex.texcoord1[0] = float((colour >> 16) & 0xFF) / 255.0f;
    vertex.texcoord1[1] = float((colour >> 8) & 0xFF) / 255.0f;
    vertex.texcoord1[2] = float(colour & 0xFF) / 255.0f;
    vertex.texcoord1[3] = float(colour >> 24) / 255.0f;
}

RenderPrimitive GradientPrimitive(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2,
                                  uint32_t c3, uint32_t c4, uint32_t key)
{
    RenderPrimitive primitive;
    primitive.Init();
    primitive.SetQuad(BoxTransform((x1 + x2) / 2.0f, (y1 + y2) / 2.0f, x2 - x1, y2 - y1, 0.0f));
    // Vertex 0 keeps c1 from SetColour; vertices 1 to 3 are overwritten with c2 to c4 below.
    primitive.SetColour(c1, key, kDefaultFogWord);
    primitive.key |= uint32_t(kKeyTinted) << 24;
    SetVertexColour(primitive.vertices[1], c2);
    SetVertexColour(primitive.vertices[2], c3);
    SetVertexColour(primitive.vertices[3], c4);
    return primitive;
}
} // namespace

void qo_render_scene::DrawGradient(uint32_t layer, uint32_t subLayer, float x1, float y1, float x2, float y2,
                                   uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4)
{
    QueuePrimitive(GradientPrimitive(x1, y1, x2, y2, c1, c2, c3, c4, MakeKey(0, kModeFlatColour, 0)), layer,
                   subLayer);
}

void qo_render_scene::DrawGradientDithered(uint32_t layer, uint32_t subLayer, float x1, float y1, float x2,
                                           float y2, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4)
{
    // Same quad as DrawGradient, keyed to the noise texture; PrepareBatch scales its coordinates
    // by the view size over 128.
    const uint32_t key = MakeKey(renderer_->NoiseTexture().index, kModeDitheredGradient, kKeyScreenMapped);
    QueuePrimitive(GradientPrimitive(x1, y1, x2, y2, c1, c2, c3, c4, key), layer, subLayer);
}

void qo_render_scene::UpdateGlassTexture(uint32_t layer, uint32_t subLayer)
{
    // No panel: blur the whole view.
    RenderPrimitive primitive;
    primitive.Init();
    QuadTransform whole;
    // Only the a and d scale terms are set, 2 on each axis; unlike the panel version this key also
    // carries kKeyScreenSpace.
    whole.a = 2.0f;
    whole.d = 2.0f;
    primitive.SetQuad(whole);
    primitive.SetColour(
        0xFFFFFFFF, MakeKey(renderer_->ViewTexture().index, kModeBlur, kKeyScreenSpace | kKeyScreenMapped),
        kDefaultFogWord);
    primitive.key |= uint32_t(kKeyTranslucent) << 24;
    QueuePrimitive(primitive, layer, subLayer);
}

void qo_render_scene::UpdateGlassTexture(uint32_t layer, uint32_t subLayer, float x1, float y1, float x2,
                                         float y2, float rotation)
{
    RenderPrimitive primitive;
    primitive.Init();
    // The blurred area is 10 units larger than the panel on each axis.
    primitive.SetQuad(
        BoxTransform((x1 + x2) / 2.0f, (y1 + y2) / 2.0f, x2 - x1 + 10.0f, y2 - y1 + 10.0f, rotation));
    primitive.SetColour(0xFFFFFFFF, MakeKey(renderer_->ViewTexture().index, kModeBlur, kKeyScreenMapped),
                        kDefaultFogWord);
    primitive.key |= uint32_t(kKeyTranslucent) << 24;
    QueuePrimitive(primitive, layer, subLayer);
}

void qo_render_scene::DrawRectangleGlass(uint32_t layer, uint32_t subLayer, float x1, float y1, float x2,
                                         float y2, float rotation, uint32_t colour)
{
    // The blur is queued first; blur mode renders into the half-view texture that the glass box
    // then samples.
    UpdateGlassTexture(layer, subLayer, x1, y1, x2, y2, rotation);
    const QuadTransform box = BoxTransform((x1 + x2) / 2.0f, (y1 + y2) / 2.0f, x2 - x1, y2 - y1, rotation);
    QueueBox(layer, subLayer, box, colour,
             MakeKey(renderer_->HalfViewTexture().index, kModeGlass, kKeyScreenMapped));
    // Outline through the rotated corners, in order around the box.
    float cx[4];
    float cy[4];
    const float us[4] = {-0.5f, 0.5f, 0.5f, -0.5f};
    const float vs[4] = {-0.5f, -0.5f, 0.5f, 0.5f};
    // Corner i is the centre plus u times (a, b) plus v times (c, d); the u, v order walks round
    // the box.
    for (int i = 0; i < 4; ++i)
    {
        cx[i] = box.px + us[i] * box.a + vs[i] * box.c;
        cy[i] = box.py + us[i] * box.b + vs[i] * box.d;
    }
    for (int i = 0; i < 4; ++i)
    {
        const int j = (i + 1) % 4;
        // Each edge joins corner i to the next, wrapping from 3 to 0, as a 2-wide line.
        DrawLine(layer, subLayer, cx[i], cy[i], cx[j], cy[j], 2.0f, 0x0FFFFFFF);
    }
}

void qo_render_scene::QueueTrailMarker(uint8_t mode, uint16_t texture)
{
    // A 1 by 1 box at the camera carrying only a mode and texture; PrepareBatch returns false for
    // both trail modes, so the marker is never drawn itself.
    QueueBox(trailLayer, trailSubLayer, BoxTransform(camera_.x, camera_.y, 1.0f, 1.0f, 0.0f), 0xFFFFFFFF,
             MakeKey(texture, mode, 0));
}

void qo_render_scene::BeginTrail(uint32_t layer, uint32_t subLayer)
{
    trailLayer = ClampLayer(layer);
    // Stored for QueueTrailSprite; an out-of-range sub-layer becomes the last one.
    trailSubLayer = subLayer < subLayerCount_ ? subLayer : subLayerCount_ - 1;
    QueueTrailMarker(kModeTrailBegin, 0);
}

void qo_render_scene::EndTrail()
{
    QueueTrailMarker(kModeTrailEnd, renderer_->HalfViewTexture().index);
}
