/*
 * Sends device loss and re-creation, sprite-buffer filling, screenshot pictures and render-texture
 * lookups to the sprite manager once one exists, and otherwise works on the renderer's noise,
 * half-view and view textures itself. CreateSpriteManager hands those three textures to the
 * manager, after which their indices are whatever the manager gave them.
 */
#include "graphics/renderer.h"
#include "graphics/sprite_manager.h"

// Where the frame meets the sprite manager. Before CreateSpriteManager the renderer's own three
// textures are the whole render-texture table, at their usual indices.

void qoRenderer::CreateSpriteManager()
{
    // A second call does nothing, so the three textures are never registered twice.
    if (spriteManager_ != nullptr)
    {
        return;
    }
    spriteManager_ = new qoSpriteManager(this);
    // The indices the manager returns replace the fixed 1-3 that FindRenderTexture answers with
    // when there is no manager.
    noiseTexture_.index = spriteManager_->RegisterRenderTexture(&noiseTexture_);
    halfViewTexture_.index = spriteManager_->RegisterRenderTexture(&halfViewTexture_);
    viewTexture_.index = spriteManager_->RegisterRenderTexture(&viewTexture_);
}

void qoRenderer::DestroySpriteManager()
{
    delete spriteManager_;
    // Null again, every call falls back to the renderer's own textures.
    spriteManager_ = nullptr;
}

void qoRenderer::SpritesOnDeviceLost()
{
    if (spriteManager_ != nullptr)
    {
        spriteManager_->OnDeviceLost();
        return;
    }
    noiseTexture_.Release();
    halfViewTexture_.Release();
    viewTexture_.Release();
}

void qoRenderer::SpritesOnDeviceCreated()
{
    if (spriteManager_ != nullptr)
    {
        spriteManager_->OnDeviceCreated();
        return;
    }
    RecreateOwnTextures();
}

void qoRenderer::SpritesFill()
{
    if (spriteManager_ != nullptr)
    {
        spriteManager_->FillSpriteBuffers();
    }
}

void qoRenderer::SpritesSetScreenshot(const uint8_t* png, uint32_t size)
{
    if (spriteManager_ != nullptr)
    {
        // The picture always goes to slot 0.
        spriteManager_->SetScreenshot(png, size, 0);
    }
}

RenderTexture* qoRenderer::FindRenderTexture(uint16_t index) const
{
    if (spriteManager_ != nullptr)
    {
        return spriteManager_->GetRenderTexture(index);
    }
    switch (index)
    {
    case 1:
        // The method is const but returns a writable pointer, hence the cast.
        return const_cast<RenderTexture*>(&noiseTexture_);
    case 2:
        return const_cast<RenderTexture*>(&halfViewTexture_);
    case 3:
        return const_cast<RenderTexture*>(&viewTexture_);
    default:
        return nullptr;
    }
}
