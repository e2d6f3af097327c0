#pragma once

#include "platform/gfx/texture.h"

#include <cstdint>
#include <memory>

class qoImage;
class qoRenderer;

// A texture the sprite manager lists by index: the renderer's view, half-view and noise textures and
// every sprite buffer's texture. The device texture is width / divisor by height / divisor.
class RenderTexture
{
public:
    RenderTexture(qoRenderer* renderer, uint32_t width, uint32_t height, uint32_t format, bool renderTarget,
                  bool dynamic = false);
    ~RenderTexture();
    RenderTexture(const RenderTexture&) = delete;
    RenderTexture& operator=(const RenderTexture&) = delete;

    // Releases the old texture and makes a new one at the applied divisor; on failure logs
    // "Error creating texture.\n" and keeps none.
    void Create();
    void Release();
    void SetScale(uint32_t divisor) { scaleRequested = divisor; }
    // Re-creates the texture when the requested divisor differs from the applied one.
    bool ApplyScale();
    // Applies the requested divisor and re-creates unconditionally.
    void Recreate();
    // Uploads a horizontal run of cells of cellWidth x height pixels at row top: cells[i] (may be null:
    // skipped) goes to column i. -1 without texture, cells or any cell, or with a cell without pixels,
    // or when the upload fails (logged as "UpdateRect failed!" and the rectangle); else 1.
    int UpdateRect(uint32_t cellWidth, uint32_t height, uint32_t top, uint32_t cellCount,
                   const qoImage* const* cells);

    gfx::Texture* Texture() const { return texture_.get(); }
    // Size of the device texture: the nominal size over the applied divisor.
    uint32_t TextureWidth() const;
    uint32_t TextureHeight() const;

    qoRenderer* renderer;
    uint32_t width;
    uint32_t height;
    uint32_t scaleRequested = 1;
    uint32_t scaleApplied = 1;
    uint16_t index = 0;
    uint32_t format; // 0: A8R8G8B8, 1: X8R8G8B8
    bool renderTarget;
    bool dynamic;

private:
    std::unique_ptr<gfx::Texture> texture_;
};
