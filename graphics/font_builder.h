#pragma once

#include "graphics/sprite_builder.h"

#include <cstdint>
#include <string>

class qoFontLibrary;

// Renders fonts into the sprite set "fonts": one sprite per font and size, one frame per glyph, and the
// font's metadata block on the sprite.
class qoFontBuilder : public qoSpriteBuilder
{
public:
    qoFontBuilder(qoSpriteManager* manager, qoFontLibrary* library);
    ~qoFontBuilder() override;

    // Font file under content_src/fonts/, font name, pixel size.
    void AddFont(const std::string& file, const std::string& name, uint32_t size);
    // Builds the pending fonts into the set, keeping the fonts it already held, and writes it.
    void BuildFont();
    bool Pending() const { return pending_; }

private:
    // Records every sprite of the set that no pending font replaces, with its frames read back from
    // its pages, so the rebuild keeps it.
    void KeepBuiltFonts();

    qoFontLibrary* library_;
    bool pending_ = false;
};
