#pragma once

// Test helper for the renderer's tests: a qoRenderer over the recording device with a client size the
// test sets, message boxes collected instead of shown.

#include "graphics/render_scene.h"
#include "graphics/renderer.h"
#include "platform/gfx/recording_device.h"

#include <memory>
#include <string>
#include <vector>

struct RecordingRenderer
{
    explicit RecordingRenderer(int width = 1200, int height = 800) : clientWidth(width), clientHeight(height)
    {
        auto owned = std::make_unique<gfx::RecordingDevice>();
        device = owned.get();
        RendererHost host;
        host.clientSize = [this](int& w, int& h)
        {
            w = clientWidth;
            h = clientHeight;
        };
        host.messageBox = [this](const std::string& text, const std::string& caption)
        { messages.push_back(caption + ": " + text); };
        renderer = std::make_unique<qoRenderer>(nullptr, std::move(owned), host);
    }

    // A scene drawn by the renderer (the renderer holds the only reference).
    qo_render_scene* AddScene(uint32_t layers, uint32_t subLayers)
    {
        auto* scene = new qo_render_scene(renderer.get(), renderer->SpriteManager(), layers, subLayers);
        renderer->AddScene(scene);
        scene->Release();
        return scene;
    }

    // What the last BuildBatches wrote into the vertex buffer.
    const gfx::Vertex* Staging() const { return device->vertexStaging; }

    int clientWidth;
    int clientHeight;
    std::vector<std::string> messages;
    gfx::RecordingDevice* device = nullptr;
    std::unique_ptr<qoRenderer> renderer;
};

// A primitive with its four positions on the box (x1, y1)-(x2, y2), drawn in screen space (clip
// coordinates) unless flags say otherwise.
inline RenderPrimitive ClipBox(float x1, float y1, float x2, float y2, uint32_t key)
{
    RenderPrimitive primitive;
    primitive.Init();
    QuadTransform box;
    box.px = (x1 + x2) / 2.0f;
    box.py = (y1 + y2) / 2.0f;
    box.a = x2 - x1;
    box.d = y2 - y1;
    primitive.SetQuad(box);
    primitive.key = key;
    return primitive;
}
