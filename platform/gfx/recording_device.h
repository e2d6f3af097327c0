#pragma once

#include "platform/gfx/device.h"

#include <set>
#include <string>
#include <vector>

namespace gfx
{
// A device that draws nothing and writes down every call as one line of text ("SetRenderState ZEnable 1",
// "SetTechnique Main", "DrawIndexed 0 0 1048576 6 2"), for tests of call order. Any call can be made to
// fail by naming it in failing ("CreateDevice", "Clear", "Lock", "CreateTexture", "CreateEffect", ...).
// Textures keep their pixels in memory, so uploads and read-backs work; they are named "#n" in the log,
// n counting creations from 1. The effect file is not read.
class RecordingDevice final : public Device
{
public:
    RecordingDevice();
    ~RecordingDevice() override;

    std::vector<std::string> calls;
    std::set<std::string> failing;
    // Text returned by CreateEffectFromFile when "CreateEffect" is failing (empty: NotFound).
    std::string effectErrors;
    bool hardwareVertexProcessing = true;
    // The staging array of the last vertex buffer made (what the last Unlock would upload).
    const Vertex* vertexStaging = nullptr;

    // Name used in the log for a texture of this device ("#3"), "none" for null.
    static std::string NameOf(const Texture* texture);
    // Calls that start with prefix, in order.
    std::vector<std::string> CallsStartingWith(const std::string& prefix) const;

    bool Initialise() override;
    // Records calls and holds nothing in a driver.
    uint64_t DriverBytes() const override { return 0; }
    bool GetCaps(Caps& caps) override;
    bool HasDevice() const override { return hasDevice_; }
    bool CreateDevice(const PresentParams& params) override;
    bool Reset(const PresentParams& params) override;
    std::unique_ptr<DepthStencil> CreateDepthStencil(uint32_t width, uint32_t height) override;
    std::unique_ptr<VertexBuffer> CreateVertexBuffer(uint32_t vertices) override;
    std::unique_ptr<IndexBuffer> CreateIndexBuffer(uint32_t indices) override;
    bool CreateVertexDeclaration() override;
    EffectResult CreateEffectFromFile(const std::string& path) override;
    std::unique_ptr<Texture> CreateTexture(uint32_t width, uint32_t height, Format format, bool renderTarget,
                                           bool dynamic) override;
    void SetRenderState(RenderState state, uint32_t value) override;
    bool SetRenderTarget(Texture& target) override;
    void SetRenderTargetBackBuffer() override;
    void SetDepthStencil(DepthStencil* surface) override;
    bool Clear(uint32_t flags, uint32_t colour, float z, uint32_t stencil) override;
    bool ClearRect(uint32_t left, uint32_t top, uint32_t width, uint32_t height, uint32_t colour) override;
    bool BeginScene() override;
    void EndScene() override;
    bool Present() override;
    void SetVertexDeclaration() override;
    void SetStreamSource(VertexBuffer* buffer, uint32_t stride) override;
    void SetIndices(IndexBuffer* buffer) override;
    bool DrawIndexed(uint32_t baseVertex, uint32_t minIndex, uint32_t vertexCount, uint32_t startIndex,
                     uint32_t primitiveCount) override;
    bool CopyToBackBufferFlipped(Texture& source, uint32_t left, uint32_t top) override;
    bool ReadRenderTarget(Texture& target, std::vector<uint32_t>& pixels) override;
    bool ReadBackBuffer(std::vector<uint32_t>& pixels, uint32_t& width, uint32_t& height) override;

    // Used by the objects it hands out.
    void Record(std::string line);
    bool Fails(const char* call) const { return failing.count(call) != 0; }

private:
    bool hasDevice_ = false;
    PresentParams params_;
    int textureCount_ = 0;
};
} // namespace gfx
