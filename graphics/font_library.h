#pragma once

#include "graphics/font_metadata.h"
#include "graphics/image.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct FT_LibraryRec_;
struct FT_FaceRec_;
class qoSpriteBuffer;
class qoSpriteManager;

// Where a glyph image sits against the pen: left = -bitmap left, top = bitmap top.
struct GlyphPlacement
{
    int16_t left = 0;
    int16_t top = 0;
    int16_t right = 0;
    int16_t bottom = 0;
};

struct RenderedGlyph
{
    uint32_t code = 0;
    std::unique_ptr<qoImage> image;
    GlyphPlacement placement;
};

// Fonts by name and pixel size, rendered with FreeType into glyph images and drawn from the "fonts"
// sprite buffer.
class qoFontLibrary
{
public:
    // Codes 0 to kGlyphCodes, this one included, are mapped and get glyph frames.
    static constexpr uint32_t kGlyphCodes = 1024;

    qoFontLibrary();
    ~qoFontLibrary();
    qoFontLibrary(const qoFontLibrary&) = delete;
    qoFontLibrary& operator=(const qoFontLibrary&) = delete;

    // Creates the 1024 x 1024 sprite buffer "fonts" and keeps it.
    void LoadFonts(qoSpriteManager* manager);
    qoSpriteBuffer* FontsBuffer() const { return fontsBuffer_; }
    void SetFontsBuffer(qoSpriteBuffer* buffer) { fontsBuffer_ = buffer; }

    // Makes the face at `path` current (face 0 of the file); false, with a log line, when it fails.
    bool LoadFace(const std::string& path);
    bool SetPixelSize(uint32_t size);
    bool HasFace() const { return face_ != nullptr; }

    static std::string FontKey(const std::string& name, uint32_t size)
    {
        return name + "_" + std::to_string(size);
    }
    qoFontMetadata* FindFont(const std::string& name, uint32_t size) const;
    qoFontMetadata* FindKey(const std::string& key) const;
    void StoreFont(const std::string& key, std::unique_ptr<qoFontMetadata> metadata);
    const std::map<std::string, std::unique_ptr<qoFontMetadata>>& Fonts() const { return fonts_; }

    // One glyph of the current face as a white image with the coverage in alpha. Returns the glyph
    // index, 0 when the face has no glyph for the code or it could not be rendered.
    uint32_t RenderGlyph(uint32_t code, qoImage& image, GlyphPlacement& placement);
    // Codes 0 to kGlyphCodes that the current face has a glyph for.
    uint32_t CountGlyphs() const;
    // Fills ascent and both maps from the current face at the metadata's pixel size. With `glyphs`,
    // also renders the images: ordinals count the glyphs rendered, so ordinal k is glyphs[k].
    void RenderGlyphs(qoFontMetadata& metadata, std::vector<RenderedGlyph>* glyphs);

private:
    void* reserved_ = nullptr;
    FT_LibraryRec_* library_ = nullptr;
    FT_FaceRec_* face_ = nullptr;
    // The file the last LoadFace named, loaded or not, for the messages about it.
    std::string facePath_;
    qoSpriteBuffer* fontsBuffer_ = nullptr;
    std::map<std::string, std::unique_ptr<qoFontMetadata>> fonts_;
};
