/*
 * Builds font sprites into the "fonts" set. AddFont either reuses a font the set already holds,
 * reading its metadata back from the sprite, or renders every glyph through the font library into
 * a pending record with one frame per glyph. BuildFont folds the set's existing fonts back in as
 * records, rebuilds the whole set, points each font's metadata at its new sprite and writes the
 * set. Metadata is stored in the library at AddFont time but only gets its sprite after a
 * successful build.
 */
#include "graphics/font_builder.h"

#include "core/debug_stream.h"
#include "graphics/font_library.h"

#include <algorithm>
#include <set>

namespace
{
// Undoes premultiplied alpha with rounding and clamps each channel to 255. Fully transparent
// pixels become 0. For a = 128 and a channel of 64: (64 × 255 + 64) / 128 = 128.
uint32_t Unpremultiply(uint32_t argb)
{
    const uint32_t a = argb >> 24;
    if (a == 0)
        return 0;
    const auto channel = [a](uint32_t c) { return std::min<uint32_t>(255, (c * 255 + a / 2) / a); };
    return a << 24 | channel((argb >> 16) & 0xFF) << 16 | channel((argb >> 8) & 0xFF) << 8 |
           channel(argb & 0xFF);
}
} // namespace

qoFontBuilder::qoFontBuilder(qoSpriteManager* manager, qoFontLibrary* library)
    : qoSpriteBuilder(manager, "fonts"), library_(library)
{
}

qoFontBuilder::~qoFontBuilder() = default;

void qoFontBuilder::AddFont(const std::string& file, const std::string& name, uint32_t size)
{
    if (library_ == nullptr)
        return;
    const std::string key = qoFontLibrary::FontKey(name, size);
    if (set_ != nullptr)
        if (Sprite* sprite = set_->FindSprite(key))
        {
            library_->StoreFont(key, ReadFontMetadataForBuilder(sprite));
            return;
        }

    auto record = std::make_unique<SpriteRecord>();
    record->name = key;
    record->path = "content_src/fonts/" + file;
    record->supplied = true;
    library_->LoadFace(record->path);
    library_->SetPixelSize(size);
    // Marks work for BuildFont, which returns at once while this is false.
    pending_ = true;
    debugStream << "Glyph count: " << library_->CountGlyphs() << "\n";

    auto metadata = std::make_unique<qoFontMetadata>();
    metadata->pixelSize = size;
    std::vector<RenderedGlyph> glyphs;
    library_->RenderGlyphs(*metadata, &glyphs);
    for (RenderedGlyph& glyph : glyphs)
    {
        auto frame = std::make_unique<SpriteLayout>();
        frame->bounds = glyph.image->TrimBounds();
        // Trimmed bounds grow by 2 pixels on every side, so 3, 4, 10, 12 becomes 1, 2, 12, 14.
        frame->bounds = {frame->bounds.top - 2, frame->bounds.left - 2, frame->bounds.bottom + 2,
                         frame->bounds.right + 2};
        frame->image = std::move(glyph.image);
        frame->originX = glyph.placement.left;
        frame->originY = glyph.placement.top;
        // Glyphs that failed to render are already missing from the list, so frame numbers match
        // the ordinals the library stored for each code.
        frame->frameNumber = uint32_t(record->frames.size());
        record->frames.push_back(std::move(frame));
    }
    debugStream << "Frame count: " << unsigned(record->frames.size()) << "\n";
    library_->StoreFont(key, std::move(metadata));

    // Adding the same font again before a build replaces the earlier rendering.
    std::erase_if(records_, [&](const auto& r) { return r->name == key; });
    records_.push_back(std::move(record));
}

void qoFontBuilder::KeepBuiltFonts()
{
    if (set_ == nullptr)
        return;
    std::set<std::string> pending;
    for (const auto& record : records_)
        pending.insert(record->name);
    std::vector<std::unique_ptr<SpriteRecord>> kept;
    for (const auto& sprite : set_->sprites)
    {
        // Sprites that a pending record replaces are skipped, so the new rendering wins.
        if (pending.count(sprite->name) != 0)
            continue;
        auto record = std::make_unique<SpriteRecord>();
        record->name = sprite->name;
        record->path = sprite->sourcePath;
        record->supplied = true;
        record->paletteCount = sprite->paletteCount;
        record->extraData = sprite->extraData;
        for (uint32_t i = 0; i < sprite->FrameCount(); ++i)
        {
            auto frame = std::make_unique<SpriteLayout>();
            frame->image = std::make_unique<qoImage>();
            // A frame whose pages do not inflate is kept as one clear pixel, so packing still sees a size.
            if (!ExtractSpriteFrame(*set_, *sprite, i, *frame->image) || frame->image->Width() == 0 ||
                frame->image->Height() == 0)
            {
                frame->image->Create(1, 1);
                frame->image->Clear();
            }
            qoImage& image = *frame->image;
            // Pixels read back from the pages are unpremultiplied before they are packed again.
            for (uint32_t p = 0; p < image.Width() * image.Height(); ++p)
                image.Pixels()[p] = Unpremultiply(image.Pixels()[p]);
            const SpriteFrame& built = sprite->frames[i];
            // The extracted image is the whole frame, so the bounds span it and the origin is the
            // negated offset of the built bounds.
            frame->bounds = {0, 0, int32_t(image.Height()), int32_t(image.Width())};
            frame->originX = -built.bounds.left;
            frame->originY = -built.bounds.top;
            frame->stamp = built.stamp;
            frame->translucent = built.translucent;
            frame->frameNumber = i;
            record->frames.push_back(std::move(frame));
        }
        kept.push_back(std::move(record));
    }
    // Kept fonts come first in records_, the new ones after.
    for (auto& record : records_)
        kept.push_back(std::move(record));
    records_ = std::move(kept);
}

void qoFontBuilder::BuildFont()
{
    if (!pending_ || set_ == nullptr || library_ == nullptr)
        return;
    // Names are captured before KeepBuiltFonts, which adds the kept fonts to records_.
    std::set<std::string> added;
    for (const auto& record : records_)
        added.insert(record->name);
    KeepBuiltFonts();
    const bool built = BuildAll(false);
    // Records and the pending flag are reset whether or not the build succeeded.
    records_.clear();
    pending_ = false;
    if (!built)
        return;
    for (const std::string& key : added)
        if (qoFontMetadata* metadata = library_->FindKey(key))
        {
            metadata->sprite = set_->FindSprite(key);
            // Only new fonts have their metadata serialized, after the sprite is attached.
            SerializeFontMetadata(*metadata);
        }
    // Kept fonts were rebuilt as new sprites; the library's metadata must follow them.
    for (const auto& [key, metadata] : library_->Fonts())
        if (added.count(key) == 0)
            metadata->sprite = set_->FindSprite(key);
    // Reached only after a successful build.
    WriteSpriteSet(*set_);
}
