#include "graphics/renderer.h"

// The sprite manager joins here once it exists; until then the renderer's own three textures are the
// whole render-texture table.

void qoRenderer::CreateSpriteManager() {}

void qoRenderer::DestroySpriteManager() {}

void qoRenderer::SpritesOnDeviceLost()
{
    noiseTexture_.Release();
    halfViewTexture_.Release();
    viewTexture_.Release();
}

void qoRenderer::SpritesOnDeviceCreated()
{
    RecreateOwnTextures();
}

void qoRenderer::SpritesFill() {}

void qoRenderer::SpritesSetScreenshot(const uint8_t*, uint32_t) {}

RenderTexture* qoRenderer::FindRenderTexture(uint16_t index) const
{
    switch (index)
    {
    case 1:
        return const_cast<RenderTexture*>(&noiseTexture_);
    case 2:
        return const_cast<RenderTexture*>(&halfViewTexture_);
    case 3:
        return const_cast<RenderTexture*>(&viewTexture_);
    default:
        return nullptr;
    }
}
