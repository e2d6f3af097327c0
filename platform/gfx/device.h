#pragma once

#include "platform/gfx/texture.h"
#include "platform/gfx/types.h"
#include "platform/gfx/vertex.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace gfx
{
// Dynamic vertex buffer. Lock hands out a CPU staging array of Capacity() vertices; Unlock uploads the
// first usedVertices of it. With discard the previous contents need not be kept.
class VertexBuffer
{
public:
    virtual ~VertexBuffer() = default;
    virtual uint32_t Capacity() const = 0;
    virtual Vertex* Lock(bool discard) = 0;
    virtual bool Unlock(uint32_t usedVertices) = 0;
};

// Static buffer of 32-bit indices, filled once through Lock / Unlock. Lock hands out Count() indices to
// write in full: what an earlier Unlock uploaded is not kept on this side.
class IndexBuffer
{
public:
    virtual ~IndexBuffer() = default;
    virtual uint32_t Count() const = 0;
    virtual uint32_t* Lock() = 0;
    virtual bool Unlock() = 0;
};

// Depth surface (at least the 24 bits of depth a D24S8 surface has). No stencil is kept: nothing tests it,
// and clearing it clears nothing.
class DepthStencil
{
public:
    virtual ~DepthStencil() = default;
    virtual uint32_t Width() const = 0;
    virtual uint32_t Height() const = 0;
};

// Shader effect: named techniques of one pass each, and parameters that persist across technique
// changes; parameters are applied at BeginPass.
class Effect
{
public:
    virtual ~Effect() = default;
    virtual bool SetTechnique(const char* name) = 0;
    virtual bool SetTexture(const char* name, Texture* texture) = 0;
    virtual bool SetVector(const char* name, const float value[4]) = 0;
    // While set, every technique keeps only the fragments it writes with alpha 1 (applied at BeginPass).
    virtual void SetOpaqueTexelsOnly(bool only) = 0;
    // Tells the techniques that the quads drawn are white (alpha aside) and the fog colour's alpha is 0,
    // so that they may leave the tint and the fog out (applied at BeginPass).
    virtual void SetPlainColour(bool plain) = 0;
    // Returns the pass count of the current technique.
    virtual uint32_t Begin() = 0;
    virtual bool BeginPass(uint32_t pass) = 0;
    virtual void EndPass() = 0;
    virtual void End() = 0;
};

enum class EffectStatus
{
    Ok,
    NotFound,      // the file could not be read: no error text
    CompileFailed, // errors holds the compiler's text
};

struct EffectResult
{
    EffectStatus status = EffectStatus::NotFound;
    std::unique_ptr<Effect> effect;
    std::string errors;
};

// The drawing device. Create with CreateGlDevice (gl_device.h) or use RecordingDevice (recording_device.h).
// Every object it hands out must be destroyed before the device.
class Device
{
public:
    virtual ~Device() = default;

    // The drawing interface can be reached at all.
    virtual bool Initialise() = 0;
    // Bytes of the buffers, textures and surfaces made on this device that are still held.
    virtual uint64_t DriverBytes() const = 0;
    virtual bool GetCaps(Caps& caps) = 0;
    virtual bool HasDevice() const = 0;
    virtual bool CreateDevice(const PresentParams& params) = 0;
    // Resizes the back buffer; device objects made before stay valid.
    virtual bool Reset(const PresentParams& params) = 0;

    virtual std::unique_ptr<DepthStencil> CreateDepthStencil(uint32_t width, uint32_t height) = 0;
    virtual std::unique_ptr<VertexBuffer> CreateVertexBuffer(uint32_t vertices) = 0;
    virtual std::unique_ptr<IndexBuffer> CreateIndexBuffer(uint32_t indices) = 0;
    // The Vertex layout as the input of the effect's vertex shader.
    virtual bool CreateVertexDeclaration() = 0;
    virtual EffectResult CreateEffectFromFile(const std::string& path) = 0;
    // Null on failure.
    virtual std::unique_ptr<Texture> CreateTexture(uint32_t width, uint32_t height, Format format,
                                                   bool renderTarget, bool dynamic) = 0;

    virtual void SetRenderState(RenderState state, uint32_t value) = 0;
    // Render target 0. Setting a target resets the viewport to the whole target.
    virtual bool SetRenderTarget(Texture& target) = 0;
    virtual void SetRenderTargetBackBuffer() = 0;
    virtual void SetDepthStencil(DepthStencil* surface) = 0;
    // Clears the bound target and depth-stencil regardless of write masks. False when a flag names a
    // surface that is not bound.
    virtual bool Clear(uint32_t flags, uint32_t colour, float z, uint32_t stencil) = 0;
    // Clears the colour of a rectangle of the bound target, rows counted from its top, regardless of write
    // masks. False when the rectangle does not fit.
    virtual bool ClearRect(uint32_t left, uint32_t top, uint32_t width, uint32_t height, uint32_t colour) = 0;

    virtual bool BeginScene() = 0;
    virtual void EndScene() = 0;
    virtual bool Present() = 0;

    virtual void SetVertexDeclaration() = 0;
    virtual void SetStreamSource(VertexBuffer* buffer, uint32_t stride) = 0;
    virtual void SetIndices(IndexBuffer* buffer) = 0;
    // Triangle list of primitiveCount triangles from startIndex, within the effect's current pass.
    virtual bool DrawIndexed(uint32_t baseVertex, uint32_t minIndex, uint32_t vertexCount,
                             uint32_t startIndex, uint32_t primitiveCount) = 0;

    // Copies the whole of source onto the back buffer with its rows in reverse order: source row 0 lands
    // on back-buffer row top + height - 1, column 0 on column left, alpha set to 1. The same pixels as a
    // point-sampled quad of the source's size with its first row at the bottom. False, drawing nothing,
    // when the rectangle does not fit or the copy cannot be made.
    virtual bool CopyToBackBufferFlipped(Texture& source, uint32_t left, uint32_t top) = 0;

    // Copies of what was drawn, rows top first, 0xAARRGGBB.
    virtual bool ReadRenderTarget(Texture& target, std::vector<uint32_t>& pixels) = 0;
    virtual bool ReadBackBuffer(std::vector<uint32_t>& pixels, uint32_t& width, uint32_t& height) = 0;
};
} // namespace gfx
