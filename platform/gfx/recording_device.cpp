/*
 * Implements a Device that draws nothing: each call appends one text line to calls, and any call
 * whose name is in failing returns failure. Textures, vertex buffers and effects keep a reference
 * to the device and log their own calls through Record and Fails, so the device must outlive them.
 * Textures store their pixels in a vector, so Upload and ReadBack round-trip. CreateDevice and
 * Reset store the present parameters, which later bound CopyToBackBufferFlipped and size
 * ReadBackBuffer.
 */
#include "platform/gfx/recording_device.h"

#include <cstdio>
#include <memory>

namespace gfx
{
namespace
{
// Texture kept in memory: pixels_ starts as Width()*Height() zeros, row-major, with a row stride
// of Width().
class RecordingTexture final : public Texture
{
public:
    RecordingTexture(RecordingDevice& device, int id, uint32_t width, uint32_t height, Format format,
                     bool renderTarget)
        : Texture(width, height, format, renderTarget), device_(device), id_(id),
          pixels_(size_t(width) * height, 0)
    {
    }
    // Release is logged so tests can see when a texture is destroyed, which is why the device must
    // still be alive here.
    ~RecordingTexture() override { device_.Record("ReleaseTexture #" + std::to_string(id_)); }

    int Id() const { return id_; }

    bool Upload(uint32_t left, uint32_t top, uint32_t width, uint32_t height, const uint32_t* pixels,
                uint32_t pitch) override
    {
        device_.Record("Upload #" + std::to_string(id_) + " " + std::to_string(left) + " " +
                       std::to_string(top) + " " + std::to_string(width) + " " + std::to_string(height));
        // The call is logged before this check, so a rejected Upload still appears in calls.
        // Testing left and top first keeps Width() - left from wrapping. For example, on a 64-wide
        // texture, left 60 with width 8 fails because 8 > 4.
        if (device_.Fails("Upload") || pixels == nullptr || left > Width() || top > Height() ||
            width > Width() - left || height > Height() - top)
        {
            return false;
        }
        for (uint32_t y = 0; y < height; ++y)
        {
            for (uint32_t x = 0; x < width; ++x)
            {
                // Source rows are pitch pixels apart and destination rows are Width() apart. For
                // example, with left 2, top 1 and a width of 64, source pixel (0,0) lands at index
                // 1*64+2 = 66.
                pixels_[size_t(top + y) * Width() + left + x] = pixels[size_t(y) * pitch + x];
            }
        }
        return true;
    }

    bool ReadBack(std::vector<uint32_t>& pixels) override
    {
        if (device_.Fails("ReadBack"))
        {
            return false;
        }
        pixels = pixels_;
        // For X8R8G8B8 the copy has its top byte forced to 0xFF, while the stored pixels keep
        // whatever was uploaded. A8R8G8B8 pixels come back as stored.
        if (GetFormat() == Format::X8R8G8B8)
        {
            for (uint32_t& p : pixels)
            {
                p |= 0xFF000000u;
            }
        }
        return true;
    }

private:
    RecordingDevice& device_;
    int id_;
    std::vector<uint32_t> pixels_;
};

// Lock hands out the same staging array for both discard and keep, and only the log tells them
// apart.
class RecordingVertexBuffer final : public VertexBuffer
{
public:
    RecordingVertexBuffer(RecordingDevice& device, uint32_t capacity)
        : device_(device), capacity_(capacity), staging_(new Vertex[capacity])
    {
    }
    uint32_t Capacity() const override { return capacity_; }
    Vertex* Lock(bool discard) override
    {
        device_.Record(std::string("Lock ") + (discard ? "discard" : "keep"));
        return device_.Fails("Lock") ? nullptr : staging_.get();
    }
    // Unlock copies nothing and always succeeds, so tests read the vertex data through the
    // device's vertexStaging.
    bool Unlock(uint32_t usedVertices) override
    {
        device_.Record("Unlock " + std::to_string(usedVertices));
        return true;
    }
    const Vertex* Staging() const { return staging_.get(); }

private:
    RecordingDevice& device_;
    uint32_t capacity_;
    std::unique_ptr<Vertex[]> staging_;
};

// Index buffer that is neither logged nor subject to failing. Lock exposes the vector's storage of
// Count() zero-initialised entries.
class RecordingIndexBuffer final : public IndexBuffer
{
public:
    explicit RecordingIndexBuffer(uint32_t count) : indices_(count) {}
    uint32_t Count() const override { return uint32_t(indices_.size()); }
    uint32_t* Lock() override { return indices_.data(); }
    bool Unlock() override { return true; }

private:
    std::vector<uint32_t> indices_;
};

class RecordingDepthStencil final : public DepthStencil
{
public:
    RecordingDepthStencil(uint32_t width, uint32_t height) : width_(width), height_(height) {}
    uint32_t Width() const override { return width_; }
    uint32_t Height() const override { return height_; }

private:
    uint32_t width_;
    uint32_t height_;
};

// Each effect call is logged and reports success. Begin always reports a single pass.
class RecordingEffect final : public Effect
{
public:
    explicit RecordingEffect(RecordingDevice& device) : device_(device) {}
    bool SetTechnique(const char* name) override
    {
        device_.Record(std::string("SetTechnique ") + name);
        return true;
    }
    bool SetTexture(const char* name, Texture* texture) override
    {
        device_.Record(std::string("SetTexture ") + name + " " + RecordingDevice::NameOf(texture));
        return true;
    }
    bool SetVector(const char* name, const float value[4]) override
    {
        std::string line = std::string("SetVector ") + name;
        for (int i = 0; i < 4; ++i)
        {
            // std::to_string prints six decimals, so 1.0f is logged as "1.000000".
            line += " " + std::to_string(value[i]);
        }
        device_.Record(line);
        return true;
    }
    uint32_t Begin() override
    {
        device_.Record("EffectBegin");
        return 1;
    }
    void SetPlainColour(bool plain) override
    {
        device_.Record(std::string("SetPlainColour ") + (plain ? "1" : "0"));
    }
    void SetOpaqueTexelsOnly(bool only) override
    {
        device_.Record(std::string("SetOpaqueTexelsOnly ") + (only ? "1" : "0"));
    }
    bool BeginPass(uint32_t pass) override
    {
        device_.Record("BeginPass " + std::to_string(pass));
        return true;
    }
    void EndPass() override { device_.Record("EndPass"); }
    void End() override { device_.Record("EffectEnd"); }

private:
    RecordingDevice& device_;
};
} // namespace

RecordingDevice::RecordingDevice() = default;
RecordingDevice::~RecordingDevice() = default;

std::string RecordingDevice::NameOf(const Texture* texture)
{
    // dynamic_cast yields null both for a null pointer and for a texture of another device, and
    // both are logged as "none".
    auto* recorded = dynamic_cast<const RecordingTexture*>(texture);
    return recorded == nullptr ? "none" : "#" + std::to_string(recorded->Id());
}

std::vector<std::string> RecordingDevice::CallsStartingWith(const std::string& prefix) const
{
    std::vector<std::string> result;
    for (const std::string& call : calls)
    {
        // Compares at most prefix.size() characters from the start, so an empty prefix matches
        // every call and a call shorter than the prefix never matches.
        if (call.compare(0, prefix.size(), prefix) == 0)
        {
            result.push_back(call);
        }
    }
    return result;
}

void RecordingDevice::Record(std::string line)
{
    calls.push_back(std::move(line));
}

bool RecordingDevice::Initialise()
{
    Record("Initialise");
    return !Fails("Initialise");
}

bool RecordingDevice::GetCaps(Caps& caps)
{
    Record("GetCaps");
    // caps is filled even when GetCaps is set to fail. Only hardwareVertexProcessing is written,
    // and other fields keep what the caller passed.
    caps.hardwareVertexProcessing = hardwareVertexProcessing;
    return !Fails("GetCaps");
}

bool RecordingDevice::CreateDevice(const PresentParams& params)
{
    Record("CreateDevice " + std::to_string(params.width) + " " + std::to_string(params.height) + " " +
           std::to_string(params.swapInterval) +
           (params.hardwareVertexProcessing ? " hardware" : " software"));
    // A failed CreateDevice leaves hasDevice_ and params_ as they were.
    if (Fails("CreateDevice"))
    {
        return false;
    }
    hasDevice_ = true;
    params_ = params;
    return true;
}

bool RecordingDevice::Reset(const PresentParams& params)
{
    Record("Reset " + std::to_string(params.width) + " " + std::to_string(params.height));
    if (Fails("Reset"))
    {
        return false;
    }
    // params_ is replaced only on success, and hasDevice_ is left alone.
    params_ = params;
    return true;
}

std::unique_ptr<DepthStencil> RecordingDevice::CreateDepthStencil(uint32_t width, uint32_t height)
{
    Record("CreateDepthStencil " + std::to_string(width) + " " + std::to_string(height));
    if (Fails("CreateDepthStencil"))
    {
        return nullptr;
    }
    return std::make_unique<RecordingDepthStencil>(width, height);
}

std::unique_ptr<VertexBuffer> RecordingDevice::CreateVertexBuffer(uint32_t vertices)
{
    Record("CreateVertexBuffer " + std::to_string(vertices));
    if (Fails("CreateVertexBuffer"))
    {
        return nullptr;
    }
    auto buffer = std::make_unique<RecordingVertexBuffer>(*this, vertices);
    // Points into the buffer just returned, so it is valid only while that buffer lives and is
    // superseded by the next creation.
    vertexStaging = buffer->Staging();
    return buffer;
}

std::unique_ptr<IndexBuffer> RecordingDevice::CreateIndexBuffer(uint32_t indices)
{
    Record("CreateIndexBuffer " + std::to_string(indices));
    if (Fails("CreateIndexBuffer"))
    {
        return nullptr;
    }
    return std::make_unique<RecordingIndexBuffer>(indices);
}

bool RecordingDevice::CreateVertexDeclaration()
{
    Record("CreateVertexDeclaration");
    return !Fails("CreateVertexDeclaration");
}

EffectResult RecordingDevice::CreateEffectFromFile(const std::string& path)
{
    Record("CreateEffect " + path);
    EffectResult result;
    if (Fails("CreateEffect"))
    {
        // A failing effect with no error text reports NotFound. With text, it reports
        // CompileFailed and returns the text.
        result.status = effectErrors.empty() ? EffectStatus::NotFound : EffectStatus::CompileFailed;
        result.errors = effectErrors;
        return result;
    }
    result.status = EffectStatus::Ok;
    // "NullEffect" in failing gives status Ok with no effect object, separate from the
    // CreateEffect failure.
    if (!Fails("NullEffect"))
    {
        result.effect = std::make_unique<RecordingEffect>(*this);
    }
    return result;
}

std::unique_ptr<Texture> RecordingDevice::CreateTexture(uint32_t width, uint32_t height, Format format,
                                                        bool renderTarget, bool dynamic)
{
    // The id is taken before any failure check, so failed creations use up ids: after one failed
    // creation, the next successful texture is "#2".
    int id = ++textureCount_;
    Record("CreateTexture #" + std::to_string(id) + " " + std::to_string(width) + " " +
           std::to_string(height) + (format == Format::A8R8G8B8 ? " A8R8G8B8" : " X8R8G8B8") +
           (renderTarget ? " target" : "") + (dynamic ? " dynamic" : ""));
    // A zero width or height fails like a set failure, but only after the call has been logged.
    if (Fails("CreateTexture") || width == 0 || height == 0)
    {
        return nullptr;
    }
    return std::make_unique<RecordingTexture>(*this, id, width, height, format, renderTarget);
}

void RecordingDevice::SetRenderState(RenderState state, uint32_t value)
{
    Record(std::string("SetRenderState ") + RenderStateName(state) + " " + std::to_string(value));
}

bool RecordingDevice::SetRenderTarget(Texture& target)
{
    Record("SetRenderTarget " + NameOf(&target));
    // Succeeds only for textures created with renderTarget set, and does not consult failing.
    return target.IsRenderTarget();
}

void RecordingDevice::SetRenderTargetBackBuffer()
{
    Record("SetRenderTarget back");
}

void RecordingDevice::SetDepthStencil(DepthStencil* surface)
{
    Record(std::string("SetDepthStencil ") + (surface != nullptr ? "depth" : "none"));
}

bool RecordingDevice::Clear(uint32_t flags, uint32_t colour, float z, uint32_t stencil)
{
    char text[96];
    // The colour is printed as eight hex digits and z through %g, so flags 3, colour 0xFF000000, z
    // 1.0 and stencil 0 log "Clear 3 FF000000 1 0".
    std::snprintf(text, sizeof text, "Clear %u %08X %g %u", flags, colour, double(z), stencil);
    Record(text);
    return !Fails("Clear");
}

bool RecordingDevice::ClearRect(uint32_t left, uint32_t top, uint32_t width, uint32_t height, uint32_t colour)
{
    char text[96];
    std::snprintf(text, sizeof text, "ClearRect %u %u %u %u %08X", left, top, width, height, colour);
    Record(text);
    return !Fails("ClearRect");
}

bool RecordingDevice::BeginScene()
{
    Record("BeginScene");
    return !Fails("BeginScene");
}

void RecordingDevice::EndScene()
{
    Record("EndScene");
}

bool RecordingDevice::Present()
{
    Record("Present");
    return !Fails("Present");
}

void RecordingDevice::SetVertexDeclaration()
{
    Record("SetVertexDeclaration");
}

void RecordingDevice::SetStreamSource(VertexBuffer* buffer, uint32_t stride)
{
    Record(std::string("SetStreamSource ") + (buffer != nullptr ? "vb " : "none ") + std::to_string(stride));
}

void RecordingDevice::SetIndices(IndexBuffer* buffer)
{
    Record(std::string("SetIndices ") + (buffer != nullptr ? "ib" : "none"));
}

bool RecordingDevice::DrawIndexed(uint32_t baseVertex, uint32_t minIndex, uint32_t vertexCount,
                                  uint32_t startIndex, uint32_t primitiveCount)
{
    Record("DrawIndexed " + std::to_string(baseVertex) + " " + std::to_string(minIndex) + " " +
           std::to_string(vertexCount) + " " + std::to_string(startIndex) + " " +
           std::to_string(primitiveCount));
    return !Fails("DrawIndexed");
}

bool RecordingDevice::ReadRenderTarget(Texture& target, std::vector<uint32_t>& pixels)
{
    Record("ReadRenderTarget " + NameOf(&target));
    if (Fails("ReadRenderTarget"))
    {
        return false;
    }
    // Delegates to the texture, so "ReadBack" in failing also fails this call, and X8R8G8B8 alpha
    // forcing applies.
    return target.ReadBack(pixels);
}

bool RecordingDevice::CopyToBackBufferFlipped(Texture& source, uint32_t left, uint32_t top)
{
    Record("CopyToBackBufferFlipped " + NameOf(&source) + " " + std::to_string(left) + " " +
           std::to_string(top));
    // The source must fit inside the stored present size. For example, on an 800x600 back buffer,
    // a 256-wide source at left 600 gives 856 > 800 and returns false.
    return !Fails("CopyToBackBufferFlipped") && left + source.Width() <= params_.width &&
           top + source.Height() <= params_.height;
}

bool RecordingDevice::ReadBackBuffer(std::vector<uint32_t>& pixels, uint32_t& width, uint32_t& height)
{
    Record("ReadBackBuffer");
    width = params_.width;
    height = params_.height;
    // The back buffer always reads as zeros sized from the last stored parameters, and it is
    // filled even when the call is set to fail.
    pixels.assign(size_t(width) * height, 0);
    return !Fails("ReadBackBuffer");
}
} // namespace gfx
