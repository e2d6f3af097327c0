/*
 * Builds a sprite set from PNG frame files. Each record's frames are loaded as numbered files, a
 * tile sheet cut into 30 squares or a strip cut into 7, and are trimmed to their content plus a
 * 2-pixel margin. PackEntries packs the frames of each sprite into one sheet and then packs all
 * those sheets onto one large sheet. CutPages splits the large sheet into a grid of cellSize_
 * pages widened by border_ on each side, turning each frame into pieces that point at pages.
 * BuildAll runs these steps in order, clears the set, then fills it with sprites and with
 * premultiplied, deflated pages, and writes a debug picture of the whole sheet.
 */
#include "graphics/sprite_builder.h"

#include "core/debug_stream.h"
#include "core/deflate.h"
#include "core/memory_pool.h"
#include "core/path_safety.h"
#include "graphics/png.h"
#include "graphics/rect_packer.h"
#include "graphics/sprite_manager.h"

#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>

namespace
{
// A tile sheet yields 30 squares of 96 pixels; a strip yields 7 squares of 48 pixels.
constexpr uint32_t kTileSize = 96;
constexpr uint32_t kTileFrames = 30;
constexpr uint32_t kFilthSize = 48;
constexpr uint32_t kFilthFrames = 7;
// Page coordinates are bytes in the set file, and frame and piece counts 16-bit words.
constexpr uint32_t kMaxGridCells = 256;
constexpr uint32_t kMaxCount = 0xFFFF;
constexpr uint32_t kDebugColour = 0xFFFF595B;
constexpr uint32_t kOutlineColour = 0xFF000000;

ImageRect Grow(ImageRect r, int32_t by)
{
    // Rectangles are ordered top, left, bottom, right. Example: {0, 0, 10, 10} grown by 2 becomes
    // {-2, -2, 12, 12}.
    return {r.top - by, r.left - by, r.bottom + by, r.right + by};
}

ImageRect Intersect(const ImageRect& a, const ImageRect& b)
{
    ImageRect r{std::max(a.top, b.top), std::max(a.left, b.left), std::min(a.bottom, b.bottom),
                std::min(a.right, b.right)};
    // A miss collapses to a zero-size rectangle instead of an inverted one. Example: {0,0,10,10}
    // and {20,20,30,30} give {20,20,20,20}.
    if (r.bottom < r.top)
        r.bottom = r.top;
    if (r.right < r.left)
        r.right = r.left;
    return r;
}

bool Empty(const ImageRect& r)
{
    return r.Width() <= 0 || r.Height() <= 0;
}

std::unique_ptr<SpriteLayout> MakeLayout(std::unique_ptr<qoImage> image, uint32_t number, uint32_t palette,
                                         uint16_t stamp, int32_t originX, int32_t originY)
{
    auto layout = std::make_unique<SpriteLayout>();
    // The 2-pixel margin can reach outside the image; CopyIntoPage clips it back to the image when
    // copying.
    layout->bounds = Grow(image->TrimBounds(), 2);
    layout->image = std::move(image);
    layout->frameNumber = number;
    layout->palette = palette;
    layout->stamp = stamp;
    layout->originX = originX;
    layout->originY = originY;
    return layout;
}

// A cleared square of the sheet, with whatever of it lies inside the sheet copied in.
std::unique_ptr<qoImage> CutSquare(const qoImage& sheet, int32_t left, int32_t top, uint32_t size)
{
    auto image = std::make_unique<qoImage>();
    image->Create(size, size);
    image->Clear();
    image->Blit(sheet, {top, left, top + int32_t(size), left + int32_t(size)}, 0, 0);
    return image;
}

// Loads the frame files of palette after palette; `load` turns one palette's pictures into frames and
// returns how many it made. Palette 0 may be empty; the first empty palette after it ends the list.
template <typename Load>
uint32_t ForEachPalette(std::vector<std::unique_ptr<SpriteLayout>>& frames, Load load)
{
    // Example: palettes 0, 1 and 2 have files and 3 has none, so the count becomes 1 at p 0 and 1,
    // then 2 at p 2, and p 3 stops the loop. Palettes 0 and 1 are both counted as palette 1.
    uint32_t paletteCount = 1;
    for (uint32_t p = 0; p < kMaxCount; ++p)
    {
        const uint32_t made = load(p);
        if (made > 0)
            paletteCount = std::max<uint32_t>(p, 1);
        if (p >= 1 && made == 0)
            break;
        // The loop also stops once the frame list reaches the 16-bit limit.
        if (frames.size() >= kMaxCount)
            break;
    }
    return paletteCount;
}

// Copies the frame's pixels inside its bounds into a page, moved by (shiftX, shiftY), writing only
// inside `clip` (page pixels).
void CopyIntoPage(qoImage& page, const SpriteLayout& frame, int32_t dx, int32_t dy, const ImageRect& clip)
{
    const qoImage& image = *frame.image;
    // The grown bounds are clipped to the image first. Later copies overwrite earlier ones, so
    // CutPages draws the shifted copies first and the true frame last.
    const ImageRect source = Intersect(frame.bounds, {0, 0, int32_t(image.Height()), int32_t(image.Width())});
    for (int32_t y = source.top; y < source.bottom; ++y)
    {
        const int32_t py = y + dy;
        if (py < clip.top || py >= clip.bottom)
            continue;
        for (int32_t x = source.left; x < source.right; ++x)
        {
            const int32_t px = x + dx;
            if (px < clip.left || px >= clip.right)
                continue;
            page.SetPixel(uint32_t(px), uint32_t(py), image.GetPixel(uint32_t(x), uint32_t(y)));
        }
    }
}

uint32_t Premultiply(uint32_t argb)
{
    const uint32_t a = argb >> 24;
    // Integer division truncates. Example: 0x80FF0000 has alpha 128 and red 255 * 128 / 255 = 128,
    // giving 0x80800000.
    const uint32_t r = ((argb >> 16) & 0xFF) * a / 255;
    const uint32_t g = ((argb >> 8) & 0xFF) * a / 255;
    const uint32_t b = (argb & 0xFF) * a / 255;
    return a << 24 | r << 16 | g << 8 | b;
}

void Outline(qoImage& image, const ImageRect& r, uint32_t colour)
{
    // Draws a one-pixel frame on the part of r inside the image; a rectangle wholly outside draws
    // nothing.
    const ImageRect clip = Intersect(r, {0, 0, int32_t(image.Height()), int32_t(image.Width())});
    if (Empty(clip))
        return;
    for (int32_t x = clip.left; x < clip.right; ++x)
    {
        image.SetPixel(uint32_t(x), uint32_t(clip.top), colour);
        image.SetPixel(uint32_t(x), uint32_t(clip.bottom - 1), colour);
    }
    for (int32_t y = clip.top; y < clip.bottom; ++y)
    {
        image.SetPixel(uint32_t(clip.left), uint32_t(y), colour);
        image.SetPixel(uint32_t(clip.right - 1), uint32_t(y), colour);
    }
}

int16_t Clamp16(int64_t v)
{
    // Saturates instead of wrapping. Example: 40000 becomes 32767.
    return static_cast<int16_t>(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX));
}

SpriteRect16 ToRect16(const ImageRect& r)
{
    return {Clamp16(r.top), Clamp16(r.left), Clamp16(r.bottom), Clamp16(r.right)};
}

uint64_t AreaOf(const ImageRect& r)
{
    // Negative sizes count as zero, and the product is 64-bit so large sheets cannot overflow it.
    return uint64_t(std::max(r.Width(), 0)) * uint64_t(std::max(r.Height(), 0));
}
} // namespace

std::string SpriteFrameFileName(const std::string& path, const std::string& name, uint32_t palette,
                                uint32_t frame)
{
    std::string number = std::to_string(frame);
    // Example: path "enemies/", name "bat", palette 2 and frame 7 give
    // content_src/sprites/enemies/bat_2_0007.png. With palette 0 the name is bat0007.png. Numbers
    // of five or more digits are not padded.
    if (number.size() < 4)
        number.insert(0, 4 - number.size(), '0');
    const std::string palettePart = palette == 0 ? "" : "_" + std::to_string(palette) + "_";
    return "content_src/sprites/" + path + name + palettePart + number + ".png";
}

uint16_t SpriteFrameStamp(const std::string& fileName)
{
    struct stat info
    {
    };
    if (stat(fileName.c_str(), &info) != 0)
        return 0;
    const uint64_t time = static_cast<uint64_t>(info.st_mtime);
    // XORs the two 32-bit halves of the modification time and takes the result mod 65535, so the
    // stamp is never 65535. It is 0 when stat fails.
    return static_cast<uint16_t>((uint32_t(time >> 32) ^ uint32_t(time)) % 65535);
}

uint32_t LoadPlainFrames(const SpriteRecord& record, std::vector<std::unique_ptr<SpriteLayout>>& frames)
{
    return ForEachPalette(frames,
                          [&](uint32_t p)
                          {
                              uint32_t made = 0;
                              // Frames are read from 1 upward until the first file that fails to
                              // load. Each frame's number is its index in the sprite's frame list
                              // across all palettes.
                              for (uint32_t f = 1; frames.size() < kMaxCount; ++f)
                              {
                                  const std::string file =
                                      SpriteFrameFileName(record.path, record.name, p, f);
                                  auto image = std::make_unique<qoImage>();
                                  if (LoadPngFile(*image, file) < 1)
                                      break;
                                  frames.push_back(MakeLayout(
                                      std::move(image), uint32_t(frames.size()), std::max<uint32_t>(p, 1),
                                      SpriteFrameStamp(file), record.originX, record.originY));
                                  ++made;
                              }
                              return made;
                          });
}

uint32_t LoadTileFrames(const SpriteRecord& record, std::vector<std::unique_ptr<SpriteLayout>>& frames)
{
    return ForEachPalette(frames,
                          [&](uint32_t p)
                          {
                              // Only file 1 of each palette is read; it holds the whole tile
                              // sheet.
                              const std::string file = SpriteFrameFileName(record.path, record.name, p, 1);
                              qoImage sheet;
                              if (LoadPngFile(sheet, file) < 1)
                                  return 0u;
                              const uint16_t stamp = SpriteFrameStamp(file);
                              for (uint32_t i = 0; i < kTileFrames; ++i)
                              {
                                  int32_t top = 0;
                                  int32_t left = 0;
                                  int32_t ox = 0;
                                  int32_t oy = 0;
                                  // Frames 0 to 14 come from a 5 x 3 grid starting one square in.
                                  // Example: i 7 gives top (7 / 5 + 1) * 96 = 192 and left (7 % 5
                                  // + 1) * 96 = 288.
                                  if (i < 15)
                                  {
                                      top = int32_t(i / 5 + 1) * 96;
                                      left = int32_t(i % 5 + 1) * 96;
                                  }
                                  else if (i < 20)
                                  {
                                      left = int32_t(i - 14) * 96;
                                      oy = 48;
                                  }
                                  else if (i < 25)
                                  {
                                      top = 384;
                                      left = int32_t(i - 19) * 96;
                                      oy = 48;
                                  }
                                  else
                                  {
                                      top = int32_t(i - 25) * 96;
                                      ox = 48;
                                  }
                                  // The first square of each run gets a larger origin: ox 96 for
                                  // 15 and 20, oy 96 for 25.
                                  if (i == 15 || i == 20)
                                      ox = 96;
                                  if (i == 25)
                                      oy = 96;
                                  frames.push_back(MakeLayout(CutSquare(sheet, left, top, kTileSize),
                                                              uint32_t(frames.size()),
                                                              std::max<uint32_t>(p, 1), stamp, ox, oy));
                              }
                              return kTileFrames;
                          });
}

uint32_t LoadFilthFrames(const SpriteRecord& record, std::vector<std::unique_ptr<SpriteLayout>>& frames)
{
    return ForEachPalette(frames,
                          [&](uint32_t p)
                          {
                              const std::string file = SpriteFrameFileName(record.path, record.name, p, 1);
                              qoImage strip;
                              if (LoadPngFile(strip, file) < 1)
                                  return 0u;
                              const uint16_t stamp = SpriteFrameStamp(file);
                              // Square k starts at x k * 48. Its origin is (48, 24) for the first
                              // square and (0, 24) for the others.
                              for (uint32_t k = 0; k < kFilthFrames; ++k)
                                  frames.push_back(
                                      MakeLayout(CutSquare(strip, int32_t(k * kFilthSize), 0, kFilthSize),
                                                 uint32_t(frames.size()), std::max<uint32_t>(p, 1), stamp,
                                                 k == 0 ? 48 : 0, 24));
                              return kFilthFrames;
                          });
}

std::vector<std::pair<int, int>> EdgeExtensionShifts(uint32_t kind, uint32_t frameNumber)
{
    std::vector<std::pair<int, int>> shifts;
    if (kind == kSpriteKindTile)
    {
        // Each tile palette adds exactly 30 frames, so this is the frame's 1-based place within
        // its palette. Example: frame number 45 gives t 16 and a single shift to the right.
        const uint32_t t = frameNumber % kTileFrames + 1;
        if (t <= 15)
        {
            // Frames 1 to 15 repeat their edges in all eight directions. The runs repeat them only
            // along their own axis, and the first and last frame of a run only toward one side.
            for (int y = -1; y <= 1; ++y)
                for (int x = -1; x <= 1; ++x)
                    if (x != 0 || y != 0)
                        shifts.emplace_back(x, y);
        }
        else if (t == 16 || t == 21)
            shifts = {{1, 0}};
        else if (t == 20 || t == 25)
            shifts = {{-1, 0}};
        else if (t <= 24)
            shifts = {{1, 0}, {-1, 0}};
        else if (t == 26)
            shifts = {{0, 1}};
        else if (t == 30)
            shifts = {{0, -1}};
        else
            shifts = {{0, -1}, {0, 1}};
    }
    else if (kind == kSpriteKindFilth)
    {
        // Strip frames repeat horizontally; the first frame only rightward and the last only
        // leftward. Other kinds get no shifts.
        const uint32_t k = frameNumber % kFilthFrames;
        if (k == 0)
            shifts = {{1, 0}};
        else if (k == 6)
            shifts = {{-1, 0}};
        else
            shifts = {{1, 0}, {-1, 0}};
    }
    return shifts;
}

// Rebuilds a frame's picture from its pieces, inflating each page once and keeping it in the map
// by page index. A missing piece, an out-of-range page or a page that does not inflate to exactly
// kPageSize squared pixels returns false, possibly after some pieces were drawn.
bool ExtractSpriteFrame(const SpriteSet& set, const Sprite& sprite, uint32_t frameIndex, qoImage& out)
{
    const SpriteFrame* frame = sprite.GetFrameByIndex(frameIndex);
    if (frame == nullptr)
        return false;
    const SpriteRect16& b = frame->bounds;
    const int32_t width = std::max(0, b.right - b.left);
    const int32_t height = std::max(0, b.bottom - b.top);
    if (!out.Create(uint32_t(width), uint32_t(height)))
        return false;
    out.Clear();
    std::map<uint32_t, std::vector<uint32_t>> inflated;
    for (uint32_t i = 0; i < frame->pieceCount; ++i)
    {
        const SpritePiece* piece = sprite.GetPiece(frame->firstPiece + i);
        if (piece == nullptr || piece->page >= set.pages.size())
            return false;
        std::vector<uint32_t>& page = inflated[piece->page];
        if (page.empty())
        {
            const VirtualTexturePage& record = set.pages[piece->page];
            page.resize(kPageSize * kPageSize);
            uLongf size = uLongf(page.size() * 4);
            if (record.data == nullptr ||
                uncompress(reinterpret_cast<Bytef*>(page.data()), &size, record.data, record.size) != Z_OK ||
                size != page.size() * 4)
                return false;
        }
        for (int32_t v = piece->top; v < piece->bottom; ++v)
            for (int32_t u = piece->left; u < piece->right; ++u)
            {
                const int32_t x = u + piece->x - b.left;
                const int32_t y = v + piece->y - b.top;
                if (x >= 0 && y >= 0 && x < width && y < height)
                    out.SetPixel(uint32_t(x), uint32_t(y), page[size_t(v + 1) * kPageSize + size_t(u + 1)]);
            }
    }
    return true;
}

qoSpriteBuilder::qoSpriteBuilder(qoSpriteManager* manager, const std::string& setName)
    : manager_(manager), setName_(setName)
{
    if (manager_ != nullptr)
    {
        // set_ stays null when there is no manager or the set is not found after loading, and
        // Build and BuildAll then do nothing.
        manager_->LoadSpriteSet(setName_);
        set_ = manager_->FindSpriteSet(setName_);
    }
}

qoSpriteBuilder::~qoSpriteBuilder() = default;

void qoSpriteBuilder::Release()
{
    // The builder deletes itself when the last reference goes, so it must be created with new.
    if (--refCount_ == 0)
        delete this;
}

void qoSpriteBuilder::Add(int32_t originX, int32_t originY, const std::string& name)
{
    auto record = std::make_unique<SpriteRecord>();
    record->originX = originX;
    record->originY = originY;
    record->name = name;
    record->path = path_;
    records_.push_back(std::move(record));
}

void qoSpriteBuilder::AddForceLength(int32_t originX, int32_t originY, const std::string& name, uint32_t)
{
    // The length argument is ignored; the record only gets forceLength 1.
    Add(originX, originY, name);
    records_.back()->forceLength = 1;
}

void qoSpriteBuilder::AddTile(int32_t number)
{
    auto record = std::make_unique<SpriteRecord>();
    record->kind = kSpriteKindTile;
    // Example: number 3 reads tiles/tile30001.png for palette 0 and tiles/tile3_1_0001.png for
    // palette 1.
    record->name = "tile" + std::to_string(number);
    record->path = path_ + "tiles/";
    records_.push_back(std::move(record));
}

void qoSpriteBuilder::AddFilth()
{
    // Adds two records, "filth" and "spikes", both cut as strips.
    for (const char* name : {"filth", "spikes"})
    {
        auto record = std::make_unique<SpriteRecord>();
        record->kind = kSpriteKindFilth;
        record->name = name;
        record->path = path_ + "filth/";
        records_.push_back(std::move(record));
    }
}

void qoSpriteBuilder::AddRecord(std::unique_ptr<SpriteRecord> record)
{
    records_.push_back(std::move(record));
}

void qoSpriteBuilder::Build()
{
    // A set that already holds at least as many sprites as there are records is left as loaded.
    if (set_ != nullptr && set_->SpriteCount() < records_.size())
        BuildAll();
}

void qoSpriteBuilder::Reset()
{
    sprites_.clear();
    pages_.clear();
    sheetWidth_ = 0;
    sheetHeight_ = 0;
}

bool qoSpriteBuilder::LoadEntries()
{
    for (auto& record : records_)
    {
        SpriteBuildEntry entry;
        entry.record = record.get();
        if (record->supplied)
        {
            // Supplied frames are moved into the entry and the record's list is cleared, so the
            // record is left empty.
            entry.frames = std::move(record->frames);
            record->frames.clear();
            entry.paletteCount = std::max<uint32_t>(record->paletteCount, 1);
        }
        else if (record->kind == kSpriteKindTile)
            entry.paletteCount = LoadTileFrames(*record, entry.frames);
        else if (record->kind == kSpriteKindFilth)
            entry.paletteCount = LoadFilthFrames(*record, entry.frames);
        else
            entry.paletteCount = LoadPlainFrames(*record, entry.frames);
        if (record->testTranslucency != 0)
            for (auto& frame : entry.frames)
                frame->translucent = frame->image->HasTransparency() ? 1 : 0;
        sprites_.push_back(std::move(entry));
    }
    // Always succeeds; a record whose files are missing just gives an entry with no frames.
    return true;
}

bool qoSpriteBuilder::PackEntries()
{
    qoRectPacker packer;
    std::vector<ImageRect> sheets;
    std::vector<SpriteBuildEntry*> placed;
    for (SpriteBuildEntry& entry : sprites_)
    {
        entry.sheet = {};
        if (entry.frames.empty())
            continue;
        std::vector<ImageRect> input;
        uint64_t area = 0;
        int32_t largest = 0;
        for (const auto& frame : entry.frames)
        {
            // Each frame is packed as a size-only rectangle {0, 0, height, width} of its grown
            // bounds.
            input.push_back({0, 0, frame->bounds.Height(), frame->bounds.Width()});
            area += AreaOf(frame->bounds);
            largest = std::max({largest, frame->bounds.Width(), frame->bounds.Height()});
        }
        std::vector<ImageRect> output(input.size());
        // Example: four frames of 20 x 20 give an area of 1600 and a root of 40. The side is
        // max(120, 40) = 120.
        const uint32_t pageSize =
            std::max<uint32_t>(3 * uint32_t(std::sqrt(double(area))), 2 * uint32_t(largest));
        packer.Clear();
        if (packer.PackRects(uint32_t(input.size()), input.data(), output.data(), pageSize, cellSize_,
                             false) == 0)
        {
            debugStream << "Could not pack the frames of sprite " << entry.record->name << "\n";
            return false;
        }
        for (size_t i = 0; i < output.size(); ++i)
        {
            entry.frames[i]->sheet = output[i];
            // A sprite's sheet is the bounding box of its packed frames, starting at 0, 0.
            entry.sheet.bottom = std::max(entry.sheet.bottom, output[i].bottom);
            entry.sheet.right = std::max(entry.sheet.right, output[i].right);
        }
        sheets.push_back(entry.sheet);
        // sheets and placed grow together, so output[i] later belongs to placed[i]. Sprites
        // without frames are left out of both.
        placed.push_back(&entry);
    }
    if (sheets.empty())
        return true;

    uint64_t area = 0;
    int32_t largest = 0;
    for (const ImageRect& sheet : sheets)
    {
        area += AreaOf(sheet);
        largest = std::max({largest, sheet.Width(), sheet.Height()});
    }
    std::vector<ImageRect> output(sheets.size());
    // The second stage packs every sprite's sheet onto one large sheet, whose final size is the
    // furthest right and bottom edges placed.
    const uint32_t pageSize = 3 * uint32_t(std::sqrt(double(area)));
    packer.Clear();
    bool packed = packer.PackRects(uint32_t(sheets.size()), sheets.data(), output.data(), pageSize, cellSize_,
                                   true) != 0;
    // One long sheet can outgrow three times the root of the total area; give it room before giving up.
    if (!packed)
    {
        packer.Clear();
        packed = packer.PackRects(uint32_t(sheets.size()), sheets.data(), output.data(),
                                  std::max<uint32_t>(pageSize, 2 * uint32_t(largest) + 2 * cellSize_),
                                  cellSize_, true) != 0;
    }
    if (!packed)
        return false;
    for (size_t i = 0; i < output.size(); ++i)
    {
        placed[i]->placeLeft = output[i].left;
        placed[i]->placeTop = output[i].top;
        sheetWidth_ = std::max<uint32_t>(sheetWidth_, uint32_t(output[i].right));
        sheetHeight_ = std::max<uint32_t>(sheetHeight_, uint32_t(output[i].bottom));
    }
    return true;
}

bool qoSpriteBuilder::CutPages()
{
    const int32_t cell = int32_t(cellSize_);
    // Example: a sheet 250 wide with cells of 100 gives 3 columns. More than 256 columns or rows
    // fails, since page grid positions are stored as bytes.
    const uint32_t columns = sheetWidth_ / cellSize_ + 1;
    const uint32_t rows = sheetHeight_ / cellSize_ + 1;
    if (columns > kMaxGridCells || rows > kMaxGridCells)
        return false;
    std::vector<int32_t> cellPages(size_t(columns) * rows, -1);
    for (SpriteBuildEntry& entry : sprites_)
    {
        for (auto& frame : entry.frames)
        {
            // The frame's rectangle on the large sheet is its place within its sprite's sheet
            // moved by where that sheet was placed.
            const ImageRect r{frame->sheet.top + entry.placeTop, frame->sheet.left + entry.placeLeft,
                              frame->sheet.bottom + entry.placeTop, frame->sheet.right + entry.placeLeft};
            frame->setSheet = r;
            // The scan starts one cell further left and up than needed and is clamped to the grid.
            // Cells the frame does not meet are skipped below.
            const int32_t firstColumn = std::max(0, (r.left - int32_t(border_) - cell) / cell);
            const int32_t firstRow = std::max(0, (r.top - int32_t(border_) - cell) / cell);
            const int32_t lastColumn = std::min(int32_t(columns) - 1, (r.right + int32_t(border_)) / cell);
            const int32_t lastRow = std::min(int32_t(rows) - 1, (r.bottom + int32_t(border_)) / cell);
            const auto shifts = EdgeExtensionShifts(
                entry.record->supplied ? kSpriteKindPlain : entry.record->kind, frame->frameNumber);
            for (int32_t cy = firstRow; cy <= lastRow; ++cy)
                for (int32_t cx = firstColumn; cx <= lastColumn; ++cx)
                {
                    // Each page covers its cell plus border_ on every side, so a frame near a cell
                    // edge is also drawn into the neighbouring pages' borders.
                    const ImageRect area{cy * cell - int32_t(border_), cx * cell - int32_t(border_),
                                         cy * cell + cell + int32_t(border_),
                                         cx * cell + cell + int32_t(border_)};
                    const ImageRect met = Intersect(r, area);
                    if (Empty(met))
                        continue;
                    int32_t& pageIndex = cellPages[size_t(cy) * columns + size_t(cx)];
                    // Pages are created lazily, one per cell that some frame touches, and
                    // cellPages maps each cell to its page.
                    if (pageIndex < 0)
                    {
                        if (pages_.size() >= kMaxCount)
                            return false;
                        BuiltPage page;
                        page.x = uint8_t(cx);
                        page.y = uint8_t(cy);
                        page.image = std::make_unique<qoImage>();
                        page.image->Create(kPageSize, kPageSize);
                        page.image->Clear();
                        pageIndex = int32_t(pages_.size());
                        pages_.push_back(std::move(page));
                    }
                    qoImage& page = *pages_[size_t(pageIndex)].image;
                    // Frame pixel (x, y) lands on page pixel (x + dx, y + dy); only the frame's own
                    // rectangle of the sheet is written.
                    const int32_t dx = r.left - frame->bounds.left - area.left;
                    // Example: r.left 230, bounds.left 5, cell 100, column 2 and border 1 give
                    // area.left 199 and dx 26, so frame pixel 5 lands on page pixel 31.
                    const int32_t dy = r.top - frame->bounds.top - area.top;
                    // The clip keeps every copy, shifted ones included, inside the frame's own
                    // sheet rectangle, so the repeats fill only its transparent margin.
                    const ImageRect clip = Intersect(
                        {r.top - area.top, r.left - area.left, r.bottom - area.top, r.right - area.left},
                        {0, 0, int32_t(kPageSize), int32_t(kPageSize)});
                    for (const auto& [sx, sy] : shifts)
                        CopyIntoPage(page, *frame, dx + sx, dy + sy, clip);
                    CopyIntoPage(page, *frame, dx, dy, clip);

                    const auto clampCell = [cell](int32_t v) { return uint8_t(std::clamp(v, 0, cell)); };
                    SpritePiece piece;
                    piece.page = uint16_t(pageIndex);
                    // Piece edges are measured from the cell origin without the border and clamped
                    // to 0 to cell. Example: met.left 199 in the cell at 200 becomes 0.
                    piece.top = clampCell(met.top - cy * cell);
                    piece.left = clampCell(met.left - cx * cell);
                    piece.bottom = clampCell(met.bottom - cy * cell);
                    piece.right = clampCell(met.right - cx * cell);
                    // Parts that fall only in the border were already drawn into the page but get
                    // no piece.
                    if (piece.bottom <= piece.top || piece.right <= piece.left)
                        continue;
                    // Chosen so that left + x equals the frame's image x at that column minus
                    // originX, which is the offset SetPieceQuad adds to the page corners.
                    piece.x = Clamp16(int64_t(frame->bounds.left) - frame->originX - r.left + cx * cell);
                    piece.y = Clamp16(int64_t(frame->bounds.top) - frame->originY - r.top + cy * cell);
                    frame->pieces.push_back(piece);
                }
            // The pixels are freed once copied; the frame keeps only its rectangles and pieces.
            frame->image.reset();
        }
    }
    return true;
}

void qoSpriteBuilder::MakeSprites()
{
    for (SpriteBuildEntry& entry : sprites_)
    {
        uint32_t pieceCount = 0;
        for (const auto& frame : entry.frames)
            pieceCount += uint32_t(frame->pieces.size());
        const uint32_t frameCount = uint32_t(entry.frames.size());
        // The sprite is sized up front with the total piece count, and the pieces of each frame
        // are copied into it one after another in frame order.
        std::unique_ptr<Sprite> sprite = CreateSprite(frameCount, pieceCount);
        sprite->name = entry.record->name;
        sprite->sourcePath = entry.record->path;
        sprite->x = 0;
        sprite->y = 0;
        // The palette count is capped at 255 and at the frame count.
        sprite->paletteCount = uint8_t(std::min<uint32_t>(entry.paletteCount, 255));
        if (frameCount > 0 && sprite->paletteCount > frameCount)
            sprite->paletteCount = uint8_t(frameCount);
        sprite->extraData = entry.record->extraData;
        uint32_t nextPiece = 0;
        for (const auto& layout : entry.frames)
        {
            // The slot is the frame number clamped to the last frame.
            SpriteFrame& frame = sprite->frames[std::min(layout->frameNumber, frameCount - 1)];
            frame.stamp = layout->stamp;
            frame.frameNumber = uint16_t(layout->frameNumber);
            // Bounds are stored relative to the origin and saturated to 16 bits.
            frame.bounds =
                ToRect16({layout->bounds.top - layout->originY, layout->bounds.left - layout->originX,
                          layout->bounds.bottom - layout->originY, layout->bounds.right - layout->originX});
            frame.sheet = ToRect16(layout->setSheet);
            frame.firstPiece = nextPiece;
            frame.pieceCount = uint16_t(layout->pieces.size());
            frame.translucent = layout->translucent;
            std::copy(layout->pieces.begin(), layout->pieces.end(), sprite->pieces.begin() + nextPiece);
            nextPiece += uint32_t(layout->pieces.size());
        }
        if (!set_->AddSprite(std::move(sprite)))
            debugStream << "Sprite table full: " << entry.record->name << " dropped\n";
    }
}

void qoSpriteBuilder::WritePagesAndDebugPicture()
{
    uint32_t largestX = 0;
    uint32_t largestY = 0;
    for (const BuiltPage& page : pages_)
    {
        largestX = std::max<uint32_t>(largestX, page.x);
        largestY = std::max<uint32_t>(largestY, page.y);
    }
    // The picture is made only when pages reach beyond both the first column and the first row,
    // and it has one cell per grid position.
    qoImage picture;
    if (largestX > 0 && largestY > 0 &&
        picture.Create((largestX + 1) * cellSize_, (largestY + 1) * cellSize_))
    {
        for (uint32_t i = 0; i < picture.Width() * picture.Height(); ++i)
            picture.Pixels()[i] = kDebugColour;
        for (const BuiltPage& page : pages_)
        {
            const int32_t left = int32_t(page.x * cellSize_);
            const int32_t top = int32_t(page.y * cellSize_);
            // The page is copied without its border, and then outlines are drawn for each cell
            // and, in black, for each frame's rectangle on the sheet.
            picture.Blit(*page.image,
                         {int32_t(border_), int32_t(border_), int32_t(border_ + cellSize_),
                          int32_t(border_ + cellSize_)},
                         left, top);
            Outline(picture, {top, left, top + int32_t(cellSize_), left + int32_t(cellSize_)}, kDebugColour);
        }
        for (const SpriteBuildEntry& entry : sprites_)
            for (const auto& frame : entry.frames)
                Outline(picture, frame->setSheet, kOutlineColour);
    }

    for (BuiltPage& page : pages_)
    {
        qoImage& image = *page.image;
        // Premultiplying after the debug picture leaves that picture with straight alpha.
        for (uint32_t i = 0; i < image.Width() * image.Height(); ++i)
            image.Pixels()[i] = Premultiply(image.Pixels()[i]);
        uint32_t size = 0;
        uint8_t* data = DeflateToPool(image.Pixels(), image.ByteSize(), Z_DEFAULT_COMPRESSION, size);
        // A page that fails to deflate is still added, with size 0, so page indices stay in step
        // with the pieces.
        if (data == nullptr)
            size = 0;
        set_->AddPage(page.x, page.y, data, size);
        page.image.reset();
    }

    // The set's name comes from a script; it may only name a file inside the folder.
    if (picture.Width() > 0 && IsSafeFileName(setName_))
    {
        std::error_code error;
        std::filesystem::create_directories("content_src/sprites_debug", error);
        write_png_file(picture, "content_src/sprites_debug/" + setName_ + ".png");
    }
}

bool qoSpriteBuilder::BuildAll(bool writeSet)
{
    if (set_ == nullptr)
        return false;
    // Packing runs before the set is cleared, so a layout that does not fit leaves the existing
    // set untouched. Reset at the end frees the working pages and frames.
    Reset();
    LoadEntries();
    if (!PackEntries() || !CutPages())
    {
        debugStream << "Could not pack sprite set " << setName_ << ", nothing written\n";
        Reset();
        return false;
    }
    ClearSet(*set_);
    set_->state = 1;
    MakeSprites();
    WritePagesAndDebugPicture();
    if (writeSet)
        WriteSpriteSet(*set_);
    Reset();
    return true;
}
