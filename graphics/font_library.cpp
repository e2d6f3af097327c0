/*
 * Wraps FreeType for the font builder, with one library instance and at most one open face at a
 * time. The face's pixel size must be set before glyphs are rendered. RenderGlyphs walks the
 * character codes from 0 to kGlyphCodes and renders each one the face maps into a white image
 * whose alpha is the glyph coverage. For each code it records the frame ordinal and the advance in
 * the metadata. Metadata is kept by key in fonts_, which owns it.
 */
#include "graphics/font_library.h"

#include "core/debug_stream.h"
#include "graphics/sprite_manager.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>

qoFontLibrary::qoFontLibrary()
{
    FT_Library library = nullptr;
    // On failure library_ is left unset, and LoadFace then fails for every path.
    if (FT_Init_FreeType(&library) != 0)
    {
        debugStream << "Error initialising FreeTpye.\n";
        return;
    }
    library_ = library;
}

qoFontLibrary::~qoFontLibrary()
{
    // The face is released before the library that created it.
    if (face_ != nullptr)
        FT_Done_Face(face_);
    if (library_ != nullptr)
        FT_Done_FreeType(library_);
}

void qoFontLibrary::LoadFonts(qoSpriteManager* manager)
{
    if (manager == nullptr)
        return;
    // The buffer is created by name and then looked up to get its pointer.
    manager->CreateSpriteBuffer("fonts", 1024, 1024);
    fontsBuffer_ = manager->FindSpriteBuffer("fonts");
}

bool qoFontLibrary::LoadFace(const std::string& path)
{
    // Any previous face is closed first, so a failed load leaves no face open.
    if (face_ != nullptr)
    {
        FT_Done_Face(face_);
        face_ = nullptr;
    }
    // The path is stored even on failure, so SetPixelSize can name it in its error.
    facePath_ = path;
    FT_Face face = nullptr;
    if (library_ == nullptr || FT_New_Face(library_, path.c_str(), 0, &face) != 0)
    {
        debugStream << "Error loading font face:\n " << path << "\n";
        return false;
    }
    face_ = face;
    return true;
}

bool qoFontLibrary::SetPixelSize(uint32_t size)
{
    if (face_ == nullptr || FT_Set_Pixel_Sizes(face_, 0, size) != 0)
    {
        debugStream << "Error setting font pixel size.\n " << facePath_ << "\n";
        return false;
    }
    return true;
}

qoFontMetadata* qoFontLibrary::FindFont(const std::string& name, uint32_t size) const
{
    return FindKey(FontKey(name, size));
}

qoFontMetadata* qoFontLibrary::FindKey(const std::string& key) const
{
    const auto it = fonts_.find(key);
    return it == fonts_.end() ? nullptr : it->second.get();
}

void qoFontLibrary::StoreFont(const std::string& key, std::unique_ptr<qoFontMetadata> metadata)
{
    // A key already present is replaced. The earlier metadata is destroyed, so pointers to it from
    // FindKey no longer refer to live data.
    fonts_[key] = std::move(metadata);
}

uint32_t qoFontLibrary::RenderGlyph(uint32_t code, qoImage& image, GlyphPlacement& placement)
{
    if (face_ == nullptr)
        return 0;
    const FT_UInt index = FT_Get_Char_Index(face_, code);
    // Index 0 means the face has no glyph for the code. Callers treat a 0 return as no glyph.
    if (index == 0)
        return 0;
    if (FT_Load_Glyph(face_, index, 0) != 0)
    {
        debugStream << "Error loading glyph.\n";
        return 0;
    }
    FT_GlyphSlot slot = face_->glyph;
    // Bitmap glyphs are used as loaded, while outlines are rendered to 8-bit coverage.
    if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0)
    {
        debugStream << "Error rendering glyph.\n";
        return 0;
    }
    const FT_Bitmap& bitmap = slot->bitmap;
    const bool grey = bitmap.pixel_mode == FT_PIXEL_MODE_GRAY;
    const bool mono = bitmap.pixel_mode == FT_PIXEL_MODE_MONO;
    if (!grey)
        debugStream << "Invalid pixel mode in font.\n";
    if (!image.Create(bitmap.width, bitmap.rows))
        return 0;
    image.Clear();
    // Grey levels are scaled toward 0..255. With 256 levels the factor is 1; with 16 levels it is
    // 16, so a value of 15 becomes 240.
    const uint32_t scale = grey && bitmap.num_grays > 0 ? 256u / bitmap.num_grays : 1u;
    const int64_t stride = bitmap.pitch;
    // A negative pitch stores the rows bottom up; the top row then comes last in memory.
    const unsigned char* top =
        stride >= 0 ? bitmap.buffer : bitmap.buffer + (int64_t(bitmap.rows) - 1) * -stride;
    // For 4 rows and a pitch of -8, top is buffer + 24 and row 1 starts at buffer + 16. The loop
    // only runs for grey or mono bitmaps; other modes keep the cleared image.
    for (uint32_t y = 0; y < bitmap.rows && (grey || mono); ++y)
    {
        const unsigned char* row = top + int64_t(y) * stride;
        for (uint32_t x = 0; x < bitmap.width; ++x)
        {
            uint32_t alpha = 0;
            // Mono bitmaps pack 8 pixels per byte, most significant bit first, so x = 10 reads bit
            // 0x20 of byte 1.
            if (grey)
                alpha = uint8_t(row[x] * scale);
            else
                alpha = (row[x >> 3] & (0x80 >> (x & 7))) != 0 ? 0xFF : 0;
            // The colour is always white; only alpha carries the glyph.
            image.SetPixel(x, y, alpha << 24 | 0x00FFFFFF);
        }
    }
    // Placement is measured from the pen position. A width of 10 with bitmap_left 1 gives left -1
    // and right 9.
    placement.left = int16_t(-slot->bitmap_left);
    placement.top = int16_t(slot->bitmap_top);
    placement.right = int16_t(int32_t(bitmap.width) - slot->bitmap_left);
    placement.bottom = int16_t(int32_t(bitmap.rows) + slot->bitmap_top);
    // The glyph index returned is non-zero on success, even when the pixel mode left the image
    // empty.
    return index;
}

uint32_t qoFontLibrary::CountGlyphs() const
{
    uint32_t count = 0;
    // Counts the codes from 0 through kGlyphCodes inclusive that map to a glyph.
    if (face_ != nullptr)
        for (uint32_t code = 0; code <= kGlyphCodes; ++code)
            if (FT_Get_Char_Index(face_, code) != 0)
                ++count;
    return count;
}

void qoFontLibrary::RenderGlyphs(qoFontMetadata& metadata, std::vector<RenderedGlyph>* glyphs)
{
    if (face_ == nullptr)
        return;
    const FT_BBox& box = face_->bbox;
    const int32_t height = face_->height >> 6;
    debugStream << "\nbb: " << int(box.xMin) << ", " << int(box.yMin) << ", " << int(box.xMax) << ", "
                << int(box.yMax) << " s: " << height << "\n";
    metadata.ascent = 0;
    // Ascent scales the box top by pixel size over the shifted face height, then shifts right by
    // 6. With face height 2048 (32 after the shift), yMax 1900 and size 16: 1900 × 16 / 32 = 950,
    // and 950 >> 6 = 14. A zero height or a non-positive result leaves 0.
    if (height > 0)
    {
        const float scaled = std::round(float(box.yMax) * (float(metadata.pixelSize) / float(height)));
        metadata.ascent = scaled > 0.0f ? uint32_t(int64_t(scaled) >> 6) : 0;
    }
    uint32_t ordinal = 0;
    for (uint32_t code = 0; code <= kGlyphCodes; ++code)
    {
        if (FT_Get_Char_Index(face_, code) == 0)
            continue;
        if (glyphs != nullptr)
        {
            RenderedGlyph glyph;
            glyph.code = code;
            glyph.image = std::make_unique<qoImage>();
            // A glyph that does not render gets no frame and so no ordinal: later ordinals stay frames.
            if (RenderGlyph(code, *glyph.image, glyph.placement) == 0)
                continue;
            glyphs->push_back(std::move(glyph));
        }
        else if (FT_Load_Glyph(face_, FT_Get_Char_Index(face_, code), 0) != 0)
        {
            debugStream << "Error loading glyph.\n";
            continue;
        }
        // Ordinals count only codes that get here, so they follow the order of the pushed glyphs.
        // The advance comes from the glyph last loaded into the slot, in whole pixels.
        metadata.glyphs[code] = ordinal++;
        metadata.advances[code] = uint32_t(face_->glyph->advance.x >> 6);
    }
}
