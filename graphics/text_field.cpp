/*
 * Lays out and draws a block of text from a named font. Each setter stores its value and calls
 * Layout again, which breaks the UTF-8 text into lines of glyph slots (sprite, frame, advance,
 * line height) and totals the block height. DrawLines then walks those lines, applies horizontal
 * and vertical alignment, and queues one sprite per glyph through the scene with rotation and
 * scale applied. Objects live in the memory pool and are destroyed by Release when the reference
 * count reaches zero.
 */
#include "graphics/text_field.h"

#include "core/debug_stream.h"
#include "core/memory_pool.h"
#include "core/utilities.h"
#include "core/value_types.h"
#include "graphics/font_library.h"
#include "graphics/render_primitive.h"
#include "graphics/render_scene.h"
#include "graphics/sprite_set.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace
{
// Width is the sum of the advances and height is the tallest glyph's line height; an empty line
// closes with width and height 0. The line is then reset so the caller can keep filling it.
void CloseLine(TextLine& line, std::vector<TextLine>& lines)
{
    int32_t width = 0;
    int16_t height = 0;
    for (uint32_t i = 0; i < line.glyphCount; ++i)
    {
        width += line.glyphs[i].advance;
        height = std::max(height, line.glyphs[i].lineHeight);
    }
    line.width = int16_t(width);
    line.height = height;
    line.heightCopy = height;
    lines.push_back(line);
    line = TextLine{};
}
} // namespace

qo_text_field* qo_text_field::Create(qoFontLibrary* fonts)
{
    // Pool memory with placement new; Release must be the only way to destroy the object, because
    // it runs the destructor and returns the memory to the pool.
    void* memory = PoolAlloc(sizeof(qo_text_field));
    return memory != nullptr ? new (memory) qo_text_field(fonts) : nullptr;
}

void qo_text_field::Release()
{
    if (--refCount_ == 0)
    {
        this->~qo_text_field();
        PoolFree(this);
    }
}

void qo_text_field::SetText(const std::string& text)
{
    // This guard keeps the text from being assigned onto itself when the field's own text is
    // passed in; Layout still runs.
    if (&text != &text_)
        text_ = text;
    Layout();
}

void qo_text_field::SetFont(const std::string& name, uint32_t size)
{
    fontName_ = name;
    fontSize_ = size;
    Layout();
}

void qo_text_field::SetColour(uint32_t colour)
{
    colour_ = colour;
    Layout();
}

void qo_text_field::SetWidth(uint32_t width)
{
    width_ = width;
    Layout();
}

void qo_text_field::SetAlign(uint32_t align)
{
    align_ = align;
    Layout();
}

void qo_text_field::SetAlignV(uint32_t align)
{
    alignV_ = align;
    Layout();
}

uint32_t qo_text_field::GetTextWidth() const
{
    int32_t widest = 0;
    for (const TextLine& line : lines_)
        widest = std::max<int32_t>(widest, line.width);
    return uint32_t(widest);
}

void qo_text_field::Layout()
{
    lines_.clear();
    // Without the font, the lines stay empty while textHeight_ and minimumHeight_ keep their old
    // values.
    const qoFontMetadata* font = fonts_ != nullptr ? fonts_->FindFont(fontName_, fontSize_) : nullptr;
    if (font == nullptr)
    {
        debugStream << "Font " << fontName_ << " : " << fontSize_ << " doesn't exist.\n";
        return;
    }
    minimumHeight_ = font->ascent;
    const uint32_t sprite = font->sprite != nullptr ? font->sprite->globalIndex : 0;
    const int16_t pixelSize = int16_t(font->pixelSize);
    const int16_t firstLineHeight = std::min(pixelSize, int16_t(font->ascent));

    TextLine line;
    const char* p = text_.c_str();
    for (int code = DecodeUtf8CodePoint(p); code != 0; code = DecodeUtf8CodePoint(p))
    {
        // Characters past kMaxGlyphs are dropped, but a newline is still recognised, so a long
        // line is cut off rather than wrapped.
        if (line.glyphCount < TextLine::kMaxGlyphs)
        {
            const uint32_t c = uint32_t(code);
            const auto glyph = font->glyphs.find(c);
            const auto advance = font->advances.find(c);
            TextGlyph& slot = line.glyphs[line.glyphCount++];
            slot.sprite = sprite;
            slot.frame = glyph != font->glyphs.end() ? glyph->second : 0;
            slot.advance = advance != font->advances.end() ? int16_t(advance->second) : 0;
            slot.lineHeight = lines_.empty() ? firstLineHeight : pixelSize;
            slot.reserved = 0;
        }
        // The newline is stored as a glyph on the line it ends, with whatever advance the font
        // gives code 10.
        if (code == 10)
            CloseLine(line, lines_);
    }
    // This always adds a last line, so empty text still yields one line of width 0.
    CloseLine(line, lines_);

    uint32_t sum = 0;
    for (const TextLine& l : lines_)
        sum += uint32_t(std::max<int16_t>(l.height, 0));
    // Worked example: lines of 12 and 14 give 26. A single empty line gives 0, which is then
    // raised to the font's ascent.
    textHeight_ = std::max(sum, minimumHeight_);
}

uint8_t qo_text_field::DrawMode(float scaleX, float scaleY, float rotation, float zoom)
{
    const bool plain = std::fabs(scaleX - 1.0f) <= 0.001f && std::fabs(scaleY - 1.0f) <= 0.001f &&
                       std::fabs(rotation) <= 0.01f && std::fabs(zoom - 1.0f) <= 0.001f;
    // A transform within a hair of identity gets the unfiltered mode.
    return plain ? kModeMainNoFilter : kModeMain;
}

void qo_text_field::Draw(qo_render_scene* scene, uint32_t layer, uint32_t subLayer, float x, float y)
{
    DrawLines(scene, layer, subLayer, x, y, 1.0f, 1.0f, 0.0f, 0xFFFFFFFF);
}

void qo_text_field::DrawScaled(qo_render_scene* scene, uint32_t layer, uint32_t subLayer, float x, float y,
                               float scaleX, float scaleY, float rotation)
{
    DrawLines(scene, layer, subLayer, x, y, scaleX, scaleY, rotation, 0xFFFFFFFF);
}

void qo_text_field::DrawCount(qo_render_scene* scene, uint32_t layer, uint32_t subLayer, float x, float y,
                              uint32_t count)
{
    DrawLines(scene, layer, subLayer, x, y, 1.0f, 1.0f, 0.0f, count);
}

void qo_text_field::DrawLines(qo_render_scene* scene, uint32_t layer, uint32_t subLayer, float x, float y,
                              float scaleX, float scaleY, float rotation, uint32_t count)
{
    if (scene == nullptr)
        return;
    qoSpriteBuffer* buffer = fonts_ != nullptr ? fonts_->FontsBuffer() : nullptr;
    const uint8_t mode = DrawMode(scaleX, scaleY, rotation, scene->GetCamera().zoom);
    // The sine of 90 degrees minus the angle is its cosine; the rotation arrives in degrees and is
    // turned into radians.
    const float c = FastSin(1.5707963f - rotation * 0.017453292f);
    const float s = FastSin(-rotation * 0.017453292f);
    float ly = 0.0f;
    uint32_t drawn = 0;
    for (const TextLine& line : lines_)
    {
        // Height is added before the glyphs are placed, so each line's y is its bottom edge.
        ly += float(line.height);
        float ox = 0.0f;
        // Align 1 centres and 2 right-aligns each line within width_; any other value keeps it on
        // the left.
        if (align_ == 1)
            ox = float(width_) * 0.5f - float(line.width) * 0.5f;
        else if (align_ == 2)
            ox = float(width_) - float(line.width);
        float oy = 0.0f;
        if (alignV_ == 1)
            oy = -(float(textHeight_) * 0.5f);
        else if (alignV_ == 2)
            oy = -float(textHeight_);
        float gx = 0.0f;
        for (uint32_t i = 0; i < line.glyphCount; ++i)
        {
            const TextGlyph& glyph = line.glyphs[i];
            const float px = gx + ox;
            const float py = ly + oy;
            // A font laid out before its sprite was built has nothing to draw yet.
            if (glyph.sprite != 0)
                scene->QueueSprite(layer, subLayer, glyph.sprite, glyph.frame, mode, 0, colour_, buffer,
                                   px * c * scaleX + py * s * scaleY + x,
                                   -(px * s * scaleX) + py * c * scaleY + y, rotation, scaleX, scaleY);
            gx += float(glyph.advance);
        }
        drawn += line.glyphCount;
        // The count is checked only after a whole line, so lines of 3 and 4 glyphs with count 5
        // draw all 7. The default 0xFFFFFFFF draws everything.
        if (drawn >= count)
            break;
    }
    // The early return for a null scene is the only path that skips this call.
    scene->Release();
}
