/*
 * Wraps one device texture whose size is the nominal width and height divided by the applied
 * divisor; Create and Recreate rebuild it and UpdateRect uploads image cells into it.
 */
#include "graphics/render_texture.h"

#include "core/debug_stream.h"
#include "graphics/image.h"
#include "graphics/renderer.h"

RenderTexture::RenderTexture(qoRenderer* owner, uint32_t w, uint32_t h, uint32_t formatSelector, bool target,
                             bool isDynamic)
    : renderer(owner), width(w), height(h), format(formatSelector), renderTarget(target), dynamic(isDynamic)
{
}

RenderTexture::~RenderTexture() = default;

uint32_t RenderTexture::TextureWidth() const
{
    // A divisor of 0 counts as 1; 1000 wide with divisor 3 gives 333.
    return width / (scaleApplied == 0 ? 1 : scaleApplied);
}
uint32_t RenderTexture::TextureHeight() const
{
    return height / (scaleApplied == 0 ? 1 : scaleApplied);
}

void RenderTexture::Create()
{
    // The old texture goes first, so with no renderer or a failed creation none is kept and the
    // error is logged.
    Release();
    if (renderer != nullptr)
    {
        texture_ = renderer->Device().CreateTexture(
            TextureWidth(), TextureHeight(), format == 1 ? gfx::Format::X8R8G8B8 : gfx::Format::A8R8G8B8,
            renderTarget, dynamic);
    }
    if (texture_ == nullptr)
    {
        debugStream << "Error creating texture.\n";
    }
}

void RenderTexture::Release()
{
    texture_.reset();
}

bool RenderTexture::ApplyScale()
{
    if (scaleRequested == scaleApplied)
    {
        return false;
    }
    Recreate();
    return true;
}

void RenderTexture::Recreate()
{
    // A requested 0 is applied as 1.
    scaleApplied = scaleRequested == 0 ? 1 : scaleRequested;
    Create();
}

int RenderTexture::UpdateRect(uint32_t cellWidth, uint32_t rowHeight, uint32_t top, uint32_t cellCount,
                              const qoImage* const* cells)
{
    if (texture_ == nullptr || cells == nullptr)
    {
        return -1;
    }
    int lowest = -1;
    int highest = -1;
    // The first pass checks every present cell before anything is uploaded and finds the first and
    // last present ones.
    for (uint32_t i = 0; i < cellCount; ++i)
    {
        if (cells[i] == nullptr)
        {
            continue;
        }
        // A cell smaller than the run would be read past its end.
        if (cells[i]->Pixels() == nullptr || cells[i]->Width() < cellWidth || cells[i]->Height() < rowHeight)
        {
            return -1;
        }
        if (lowest < 0)
        {
            lowest = int(i);
        }
        highest = int(i);
    }
    if (lowest < 0)
    {
        return -1;
    }
    for (uint32_t i = uint32_t(lowest); i <= uint32_t(highest); ++i)
    {
        const qoImage* cell = cells[i];
        if (cell == nullptr)
        {
            continue;
        }
        // Cell i goes to column i × cellWidth (cellWidth 16 puts cells[2] at x 32), with the
        // cell's width as row stride; a failing upload returns -1 with earlier cells already
        // uploaded.
        if (!texture_->Upload(i * cellWidth, top, cellWidth, rowHeight, cell->Pixels(), cell->Width()))
        {
            debugStream << "UpdateRect failed!\n"
                        << " [ " << top << ", " << unsigned(uint32_t(lowest) * cellWidth) << ", "
                        << (top + rowHeight) << ", " << unsigned(uint32_t(highest + 1) * cellWidth) << " ]\n";
            return -1;
        }
    }
    return 1;
}
