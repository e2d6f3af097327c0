#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class qoFontLibrary;
class qo_render_scene;

struct TextGlyph
{
    uint32_t sprite = 0; // index in the sprite manager's table; 0 while the font has no built sprite
    uint32_t frame = 0;  // glyph ordinal
    int16_t advance = 0;
    int16_t lineHeight = 0;
    uint32_t reserved = 0;
};

struct TextLine
{
    static constexpr uint32_t kMaxGlyphs = 64;

    uint32_t glyphCount = 0;
    std::array<TextGlyph, kMaxGlyphs> glyphs;
    int16_t width = 0;
    int16_t height = 0;
    int16_t heightCopy = 0;
};

// A string laid out in one font into lines of glyphs, drawn aligned in a box, scaled and rotated about
// its anchor. Reference counted for the scripts; its memory comes from the memory pool.
class qo_text_field
{
public:
    // Made in memory-pool memory with a count of 1.
    static qo_text_field* Create(qoFontLibrary* fonts);

    void AddRef() { ++refCount_; }
    void Release();

    void SetText(const std::string& text);
    std::string GetText() const { return text_; }
    void SetFont(const std::string& name, uint32_t size);
    void SetColour(uint32_t colour);
    void SetWidth(uint32_t width);
    void SetAlign(uint32_t align);
    void SetAlignV(uint32_t align);
    uint32_t GetWidth() const { return width_; }
    uint32_t GetTextWidth() const;
    uint32_t GetTextHeight() const { return textHeight_; }

    // Each releases the scene handle it is given.
    void Draw(qo_render_scene* scene, uint32_t layer, uint32_t subLayer, float x, float y);
    void DrawScaled(qo_render_scene* scene, uint32_t layer, uint32_t subLayer, float x, float y, float scaleX,
                    float scaleY, float rotation);
    void DrawCount(qo_render_scene* scene, uint32_t layer, uint32_t subLayer, float x, float y,
                   uint32_t count);

    const std::vector<TextLine>& Lines() const { return lines_; }
    uint32_t MinimumHeight() const { return minimumHeight_; }
    // 2 (unfiltered) when drawn at scale 1, rotation 0 and camera zoom 1, else 1.
    static uint8_t DrawMode(float scaleX, float scaleY, float rotation, float zoom);

private:
    explicit qo_text_field(qoFontLibrary* fonts) : fonts_(fonts) {}
    ~qo_text_field() = default;
    void Layout();
    void DrawLines(qo_render_scene* scene, uint32_t layer, uint32_t subLayer, float x, float y, float scaleX,
                   float scaleY, float rotation, uint32_t count);

    uint32_t refCount_ = 1;
    qoFontLibrary* fonts_;
    uint32_t width_ = 2048;
    uint32_t textHeight_ = 30;
    uint32_t align_ = 0;
    uint32_t alignV_ = 0;
    std::string fontName_ = "envy_bold";
    uint32_t fontSize_ = 20;
    uint32_t minimumHeight_ = 20;
    uint32_t colour_ = 0xFFFFFFFF;
    std::string text_;
    std::vector<TextLine> lines_;
};
