/*
 * Implements the Device interface on an OpenGL 3.3 core context. Textures, buffers, depth surfaces
 * and effects are GL objects wrapped in classes that add their bytes to the device's driverBytes_
 * and notify the device when they are destroyed, so the device can drop its raw pointers to them.
 * Setting a target or depth surface only marks targetDirty_; BindTarget attaches them to fbo_ on
 * the next Clear or DrawIndexed. The back buffer is either the window's default framebuffer, drawn
 * with a top-left clip origin, or a renderbuffer that Present blits flipped onto the window.
 * Effects parse a file into techniques, and BeginPass links each variant program the first time it
 * is used and then installs it through UseProgram.
 */
#include "platform/gfx/gl_device.h"

#include "platform/debug_output.h"
#include "platform/gfx/effect_source.h"
#include "platform/gfx/gl_api.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <malloc.h>
#include <map>
#include <sstream>

namespace gfx
{
namespace
{
class GlDevice;

// A software driver takes and frees megabytes of binning memory every frame. Left to the allocator's
// defaults, freeing it shrinks the heap or unmaps it, and the next frame faults every page in again,
// zeroed by the kernel: a good part of the drawing thread's time. Heap memory stays once taken instead.
void KeepFreedHeapMemory()
{
    // Allocations under 32 MiB come from the heap rather than from their own mappings. The heap
    // top is only given back once more than 256 MiB of it is free. Setting these values also turns
    // off glibc's dynamic adjustment of both thresholds.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
}

// Bytes one object holds in the driver, counted in its device's total while it lives.
class CountedBytes
{
public:
    // Adds the bytes to the total as soon as it is constructed. The object keeps a reference to
    // the total, so the total must outlive it.
    CountedBytes(uint64_t& total, uint64_t bytes) : total_(total), bytes_(bytes) { total_ += bytes_; }
    ~CountedBytes() { total_ -= bytes_; }
    CountedBytes(const CountedBytes&) = delete;
    CountedBytes& operator=(const CountedBytes&) = delete;
    // Replaces this object's share of the total. For example, with a total of 100 and a share of
    // 40, Set(10) leaves the total at 70.
    void Set(uint64_t bytes)
    {
        total_ = total_ - bytes_ + bytes;
        bytes_ = bytes;
    }

private:
    uint64_t& total_;
    uint64_t bytes_;
};

class GlTexture final : public Texture
{
public:
    // Counts four bytes per texel. A 256 by 128 texture adds 131072 bytes.
    GlTexture(GlDevice& device, uint64_t& driverBytes, GLuint name, uint32_t width, uint32_t height,
              Format format, bool renderTarget)
        : Texture(width, height, format, renderTarget), device_(device), name_(name),
          bytes_(driverBytes, uint64_t(width) * height * 4)
    {
    }
    ~GlTexture() override;

    GLuint Name() const { return name_; }

    bool Upload(uint32_t left, uint32_t top, uint32_t width, uint32_t height, const uint32_t* pixels,
                uint32_t pitch) override
    {
        // The checks subtract instead of adding, so they cannot overflow. With a width of 100,
        // left 90 and width 20, the test 20 > 10 rejects the call.
        if (pixels == nullptr || left > Width() || top > Height() || width > Width() - left ||
            height > Height() - top || pitch < width)
        {
            return false;
        }
        // An empty rectangle succeeds without any GL call.
        if (width == 0 || height == 0)
        {
            return true;
        }
        glBindTexture(GL_TEXTURE_2D, name_);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        // The pitch counts pixels, not bytes, because GL_UNPACK_ROW_LENGTH is measured in pixels.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(pitch));
        // With GL_BGRA and the reversed 8_8_8_8 type, each uint32_t is read as 0xAARRGGBB,
        // whatever the host's byte order.
        glTexSubImage2D(GL_TEXTURE_2D, 0, GLint(left), GLint(top), GLsizei(width), GLsizei(height), GL_BGRA,
                        GL_UNSIGNED_INT_8_8_8_8_REV, pixels);
        // Puts the row length back to 0 so later uploads of tightly packed data are not affected.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        return glGetError() == GL_NO_ERROR;
    }

    bool ReadBack(std::vector<uint32_t>& pixels) override
    {
        // Sizes the output to the whole texture first, because glGetTexImage writes every texel of
        // level 0.
        pixels.assign(size_t(Width()) * Height(), 0);
        glBindTexture(GL_TEXTURE_2D, name_);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels.data());
        // For the format without alpha, the read-back alpha is forced to 0xFF, matching what
        // sampling sees through the swizzle set in CreateTexture.
        if (GetFormat() == Format::X8R8G8B8)
        {
            for (uint32_t& p : pixels)
            {
                p |= 0xFF000000u;
            }
        }
        return glGetError() == GL_NO_ERROR;
    }

private:
    GlDevice& device_;
    GLuint name_;
    CountedBytes bytes_;
};

class GlVertexBuffer final : public VertexBuffer
{
public:
    GlVertexBuffer(uint64_t& driverBytes, GLuint name, uint32_t capacity)
        : name_(name), capacity_(capacity), bytes_(driverBytes, uint64_t(capacity) * sizeof(Vertex))
    {
    }
    ~GlVertexBuffer() override { glDeleteBuffers(1, &name_); }
    uint32_t Capacity() const override { return capacity_; }
    // Vertices are written straight into the driver's store: no staging copy per frame. Discarded, the
    // store need not wait for draws still reading the last contents; kept, what is not rewritten stays.
    Vertex* Lock(bool discard) override
    {
        // A buffer can be mapped only once at a time; a second Lock returns null until Unlock is
        // called.
        if (locked_)
        {
            return nullptr;
        }
        glBindBuffer(GL_ARRAY_BUFFER, name_);
        // Always maps the whole capacity, write-only.
        void* data = glMapBufferRange(GL_ARRAY_BUFFER, 0, GLsizeiptr(capacity_) * GLsizeiptr(sizeof(Vertex)),
                                      GL_MAP_WRITE_BIT | (discard ? GL_MAP_INVALIDATE_BUFFER_BIT : 0));
        // locked_ is set only when the map succeeded, so a failed Lock does not block the next
        // one.
        locked_ = data != nullptr;
        return static_cast<Vertex*>(data);
    }
    bool Unlock(uint32_t) override
    {
        // Unlock without a successful Lock returns false.
        if (!locked_)
        {
            return false;
        }
        locked_ = false;
        glBindBuffer(GL_ARRAY_BUFFER, name_);
        // False when the store was lost while mapped: what was written is gone.
        const bool intact = glUnmapBuffer(GL_ARRAY_BUFFER) == GL_TRUE;
        return glGetError() == GL_NO_ERROR && intact;
    }
    GLuint Name() const { return name_; }

private:
    GLuint name_;
    uint32_t capacity_;
    bool locked_ = false;
    CountedBytes bytes_;
};

class GlIndexBuffer final : public IndexBuffer
{
public:
    GlIndexBuffer(uint64_t& driverBytes, GLuint name, uint32_t count)
        : name_(name), count_(count), bytes_(driverBytes, uint64_t(count) * sizeof(uint32_t))
    {
    }
    ~GlIndexBuffer() override { glDeleteBuffers(1, &name_); }
    uint32_t Count() const override { return count_; }
    // The staging copy lives only from Lock to Unlock: index buffers are filled once, and the driver
    // keeps its own copy.
    uint32_t* Lock() override
    {
        // Lock returns room for exactly count_ indices.
        staging_.resize(count_);
        return staging_.data();
    }
    bool Unlock() override
    {
        // Nothing to upload unless Lock came first, because Unlock leaves the staging vector
        // empty.
        if (staging_.empty())
        {
            return false;
        }
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, name_);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(staging_.size() * sizeof(uint32_t)), staging_.data(),
                     GL_STATIC_DRAW);
        // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
        std::vector<uint32_t>().swap(staging_);
        return glGetError() == GL_NO_ERROR;
    }
    GLuint Name() const { return name_; }

private:
    GLuint name_;
    uint32_t count_;
    std::vector<uint32_t> staging_;
    CountedBytes bytes_;
};

class GlDepthStencil final : public DepthStencil
{
public:
    // Counts four bytes per pixel, the size of one GL_DEPTH_COMPONENT32F value.
    GlDepthStencil(GlDevice& device, uint64_t& driverBytes, GLuint name, uint32_t width, uint32_t height)
        : device_(device), name_(name), width_(width), height_(height),
          bytes_(driverBytes, uint64_t(width) * height * 4)
    {
    }
    ~GlDepthStencil() override;
    uint32_t Width() const override { return width_; }
    uint32_t Height() const override { return height_; }
    GLuint Name() const { return name_; }

private:
    GlDevice& device_;
    GLuint name_;
    uint32_t width_;
    uint32_t height_;
    CountedBytes bytes_;
};

// A linked program and the locations of the uniforms the device sets. A location is -1 when the
// shaders do not use that uniform, and BeginPass skips it.
struct GlProgram
{
    GLuint program = 0;
    GLint diffuseTex = -1;
    GLint fogColour = -1;
    GLint textureDimensionsInv = -1;
    GLint targetSizeInv = -1;
};

struct GlTechnique
{
    std::string name;
    GLuint sampler = 0;
    // By variant bits (effect_source.h). Only the technique as written is linked up front; a variant is
    // linked when first drawn with, so programs that never need one do not compile it.
    GlProgram programs[kVariantCount];
    std::string variantSources[kVariantCount];
    // Set after a variant fails to link, so later draws fail straight away instead of compiling
    // again and logging again.
    bool variantFailed[kVariantCount] = {};
};

class GlEffect final : public Effect
{
public:
    // Keeps the vertex shader, for the variants linked later.
    GlEffect(GlDevice& device, GLuint vertex, std::vector<GlTechnique> techniques);
    ~GlEffect() override;
    bool SetTechnique(const char* name) override
    {
        // Linear search by name. On a miss, the current technique stays as it was.
        for (size_t i = 0; i < techniques_.size(); ++i)
        {
            if (techniques_[i].name == name)
            {
                current_ = int(i);
                return true;
            }
        }
        return false;
    }
    bool SetTexture(const char* name, Texture* texture) override
    {
        // Only "diffuseTex" is accepted. The pointer is kept without ownership and is cleared
        // through ForgetTexture when the texture is destroyed.
        if (std::strcmp(name, "diffuseTex") != 0)
        {
            return false;
        }
        diffuseTex_ = static_cast<GlTexture*>(texture);
        return true;
    }
    // The values are only stored here. BeginPass uploads them to whichever program it installs.
    bool SetVector(const char* name, const float value[4]) override
    {
        std::array<float, 4>* target = nullptr;
        if (std::strcmp(name, "fogColour") == 0)
        {
            target = &fogColour_;
        }
        else if (std::strcmp(name, "textureDimensionsInv") == 0)
        {
            target = &textureDimensionsInv_;
        }
        if (target == nullptr)
        {
            return false;
        }
        std::copy(value, value + 4, target->begin());
        return true;
    }
    void SetOpaqueTexelsOnly(bool only) override { SetVariantBit(kOpaqueTexels, only); }
    void SetPlainColour(bool plain) override { SetVariantBit(kPlainColour, plain); }
    // Returns the number of passes: one once a technique is chosen, none before.
    uint32_t Begin() override { return current_ >= 0 ? 1 : 0; }
    bool BeginPass(uint32_t pass) override;
    void EndPass() override {}
    void End() override {}

    void ForgetTexture(const GlTexture* texture)
    {
        if (diffuseTex_ == texture)
        {
            diffuseTex_ = nullptr;
        }
    }

private:
    GlDevice& device_;
    GLuint vertex_;
    std::vector<GlTechnique> techniques_;
    int current_ = -1;
    // Sets or clears one variant bit. For example, variant_ 1 with kPlainColour turned on becomes
    // 3, and turning kOpaqueTexels off then leaves 2.
    void SetVariantBit(unsigned bit, bool on) { variant_ = on ? variant_ | bit : variant_ & ~bit; }

    unsigned variant_ = 0;
    GlTexture* diffuseTex_ = nullptr;
    std::array<float, 4> fogColour_{0, 0, 0, 0};
    std::array<float, 4> textureDimensionsInv_{1, 1, 1, 1};
};

std::string ShaderLog(GLuint shader)
{
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // The reported length includes the terminator. Asking for at least one byte keeps the buffer
    // non-empty when there is no log, and the resize trims the string at the first null.
    std::string log(size_t(std::max(length, 1)), '\0');
    glGetShaderInfoLog(shader, GLsizei(log.size()), nullptr, log.data());
    log.resize(std::strlen(log.c_str()));
    return log;
}

std::string ProgramLog(GLuint program)
{
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    std::string log(size_t(std::max(length, 1)), '\0');
    glGetProgramInfoLog(program, GLsizei(log.size()), nullptr, log.data());
    log.resize(std::strlen(log.c_str()));
    return log;
}

// Returns the shader name, or 0 after appending the label and the compiler log to errors and
// deleting the shader.
GLuint CompileShader(GLenum type, const std::string& text, const std::string& label, std::string& errors)
{
    GLuint shader = glCreateShader(type);
    const char* source = text.c_str();
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE)
    {
        errors += label + ": " + ShaderLog(shader) + "\n";
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

void DeletePrograms(GlTechnique& technique)
{
    // Deletes every linked variant and resets its locations, so a later BeginPass sees program 0.
    for (GlProgram& program : technique.programs)
    {
        if (program.program != 0)
        {
            glDeleteProgram(program.program);
        }
        program = GlProgram{};
    }
}

// A program of the shared vertex shader and one fragment text, with its parameters' locations; program
// 0 (and a message in errors) when it does not compile or link.
GlProgram LinkProgram(GLuint vertex, const std::string& fragmentText, const std::string& label,
                      std::string& errors)
{
    GlProgram result;
    GLuint fragment = CompileShader(GL_FRAGMENT_SHADER, fragmentText, label, errors);
    if (fragment == 0)
    {
        return result;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    // The fragment shader is only flagged for deletion while attached, so it goes with the
    // program. The vertex shader is shared and stays.
    glDeleteShader(fragment);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE)
    {
        errors += label + ": " + ProgramLog(program) + "\n";
        glDeleteProgram(program);
        return result;
    }
    result.program = program;
    result.diffuseTex = glGetUniformLocation(program, "diffuseTex");
    result.fogColour = glGetUniformLocation(program, "fogColour");
    result.textureDimensionsInv = glGetUniformLocation(program, "textureDimensionsInv");
    result.targetSizeInv = glGetUniformLocation(program, "targetSizeInv");
    return result;
}

class GlDevice final : public Device
{
public:
    // presentByBlit forces the renderbuffer back buffer even when the window could be drawn on
    // directly.
    GlDevice(GlContext& context, bool presentByBlit) : context_(context), presentByBlit_(presentByBlit) {}
    ~GlDevice() override { DestroyDeviceObjects(); }

    bool Initialise() override { return context_.MakeCurrent(); }
    uint64_t DriverBytes() const override { return driverBytes_; }

    bool GetCaps(Caps& caps) override
    {
        caps.hardwareVertexProcessing = true;
        // Succeeds only when a context is current, because otherwise glGetString returns null.
        return glGetString(GL_VERSION) != nullptr;
    }

    bool HasDevice() const override { return hasDevice_; }

    bool CreateDevice(const PresentParams& params) override
    {
        if (!context_.MakeCurrent())
        {
            return false;
        }
        // Drops any objects from an earlier CreateDevice, so calling it again does not leak them.
        DestroyDeviceObjects();
        // Drawing on the window needs glClipControl, because BindTarget turns the window's origin
        // to the top left.
        drawsOnWindow_ = !presentByBlit_ && context_.HasWindow() && HasClipControl();
        glGenFramebuffers(1, &fbo_);
        glGenFramebuffers(1, &readFbo_);
        glGenVertexArrays(1, &vao_);
        if (!drawsOnWindow_)
        {
            // Drawn straight onto the window, the back buffer is the window's own.
            glGenRenderbuffers(1, &backColour_);
        }
        // SizeBackBuffer needs backColour_ to exist already, because it allocates that
        // renderbuffer's storage.
        if (!SizeBackBuffer(params))
        {
            DestroyDeviceObjects();
            return false;
        }
        // Direct3D's defaults where OpenGL's differ.
        glDepthFunc(GL_LEQUAL);
        glDisable(GL_CULL_FACE);
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_STENCIL_TEST);
        glEnable(GL_DEPTH_TEST);
        depthWrite_ = true;
        glDepthMask(GL_TRUE);
        srcBlend_ = kBlendOne;
        destBlend_ = 1; // zero
        ApplyBlendFunc();
        // Set before SetRenderTargetBackBuffer, so the device counts as created from then on.
        hasDevice_ = true;
        SetRenderTargetBackBuffer();
        return glGetError() == GL_NO_ERROR;
    }

    bool Reset(const PresentParams& params) override
    {
        // Reset only resizes the back buffer and sets the swap interval; every object made on the
        // device stays valid.
        if (!hasDevice_ || !context_.MakeCurrent())
        {
            return false;
        }
        return SizeBackBuffer(params);
    }

    // The surface is attached to fbo_ by BindTarget, so it can only be used with the device's own
    // targets, not with the window.
    std::unique_ptr<DepthStencil> CreateDepthStencil(uint32_t width, uint32_t height) override
    {
        if (!hasDevice_ || width == 0 || height == 0)
        {
            return nullptr;
        }
        GLuint name = 0;
        glGenRenderbuffers(1, &name);
        glBindRenderbuffer(GL_RENDERBUFFER, name);
        // Float depth: nothing uses stencil, and the depth test has no stencil bits to mask or keep. Depths
        // far enough apart for 24 bits stay apart, equal ones equal, so every test decides as it would.
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT32F, GLsizei(width), GLsizei(height));
        if (glGetError() != GL_NO_ERROR)
        {
            glDeleteRenderbuffers(1, &name);
            return nullptr;
        }
        return std::make_unique<GlDepthStencil>(*this, driverBytes_, name, width, height);
    }

    std::unique_ptr<VertexBuffer> CreateVertexBuffer(uint32_t vertices) override
    {
        if (!hasDevice_ || vertices == 0)
        {
            return nullptr;
        }
        GLuint name = 0;
        glGenBuffers(1, &name);
        glBindBuffer(GL_ARRAY_BUFFER, name);
        // Allocates storage with no data. The stream usage suits a buffer that Lock rewrites every
        // frame.
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices) * GLsizeiptr(sizeof(Vertex)), nullptr,
                     GL_STREAM_DRAW);
        if (glGetError() != GL_NO_ERROR)
        {
            glDeleteBuffers(1, &name);
            return nullptr;
        }
        return std::make_unique<GlVertexBuffer>(driverBytes_, name, vertices);
    }

    std::unique_ptr<IndexBuffer> CreateIndexBuffer(uint32_t indices) override
    {
        if (!hasDevice_ || indices == 0)
        {
            return nullptr;
        }
        // No storage is allocated yet: GlIndexBuffer::Unlock supplies it with glBufferData.
        GLuint name = 0;
        glGenBuffers(1, &name);
        return std::make_unique<GlIndexBuffer>(driverBytes_, name, indices);
    }

    bool CreateVertexDeclaration() override
    {
        // Only records the declaration. The attribute layout itself is fixed in DrawIndexed, and
        // DrawIndexed fails until this has been called.
        declared_ = hasDevice_;
        return declared_;
    }

    EffectResult CreateEffectFromFile(const std::string& path) override;

    std::unique_ptr<Texture> CreateTexture(uint32_t width, uint32_t height, Format format, bool renderTarget,
                                           bool) override
    {
        if (!hasDevice_ || width == 0 || height == 0)
        {
            return nullptr;
        }
        GLint maxSize = 0;
        // Sizes above the driver's limit return null before any texture name is made.
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
        if (width > uint32_t(maxSize) || height > uint32_t(maxSize))
        {
            return nullptr;
        }
        GLuint name = 0;
        glGenTextures(1, &name);
        if (name == 0)
        {
            // No context is current on this thread.
            return nullptr;
        }
        glBindTexture(GL_TEXTURE_2D, name);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, GLsizei(width), GLsizei(height), 0, GL_BGRA,
                     GL_UNSIGNED_INT_8_8_8_8_REV, nullptr);
        // With a single level and nearest filters, the texture is complete without mipmaps. The
        // sampler that BeginPass binds overrides these filters while a technique draws with it.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        if (format == Format::X8R8G8B8)
        {
            // Sampling such a texture reads alpha as 1, whatever alpha bytes were uploaded.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_ONE);
        }
        if (glGetError() != GL_NO_ERROR)
        {
            glDeleteTextures(1, &name);
            return nullptr;
        }
        return std::make_unique<GlTexture>(*this, driverBytes_, name, width, height, format, renderTarget);
    }

    void SetRenderState(RenderState state, uint32_t value) override
    {
        switch (state)
        {
        case RenderState::ZEnable:
            // Enabling depth testing has no effect until a depth surface is attached, which
            // BindTarget does only off the window.
            value != 0 ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
            break;
        case RenderState::ZWriteEnable:
            // depthWrite_ is kept so that Clear can restore the mask after forcing it on.
            depthWrite_ = value != 0;
            glDepthMask(depthWrite_ ? GL_TRUE : GL_FALSE);
            break;
        case RenderState::ZFunc:
            // Any comparison other than kCmpLessEqual maps to GL_LESS.
            glDepthFunc(value == kCmpLessEqual ? GL_LEQUAL : GL_LESS);
            break;
        case RenderState::AlphaBlendEnable:
            value != 0 ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
            break;
        case RenderState::SrcBlend:
            srcBlend_ = value;
            ApplyBlendFunc();
            break;
        case RenderState::DestBlend:
            destBlend_ = value;
            ApplyBlendFunc();
            break;
        case RenderState::StencilEnable:
            value != 0 ? glEnable(GL_STENCIL_TEST) : glDisable(GL_STENCIL_TEST);
            break;
        case RenderState::CullMode:
        case RenderState::Lighting:
        case RenderState::MultisampleAntialias:
            // No culling is ever asked for; lighting and multisampling do not exist here.
            break;
        }
    }

    bool SetRenderTarget(Texture& target) override
    {
        if (!target.IsRenderTarget())
        {
            return false;
        }
        // Only records the target. BindTarget attaches it on the next Clear or DrawIndexed,
        // because targetDirty_ is set.
        target_ = static_cast<GlTexture*>(&target);
        targetDirty_ = true;
        // The viewport follows the target's size, and DrawIndexed derives targetSizeInv from that
        // viewport.
        SetViewport(target.Width(), target.Height());
        return true;
    }

    void SetRenderTargetBackBuffer() override
    {
        target_ = nullptr;
        targetDirty_ = true;
        SetViewport(backWidth_, backHeight_);
    }

    void SetDepthStencil(DepthStencil* surface) override
    {
        depth_ = static_cast<GlDepthStencil*>(surface);
        targetDirty_ = true;
    }

    bool Clear(uint32_t flags, uint32_t colour, float z, uint32_t stencil) override
    {
        // BindTarget comes first, so a clear goes to the target and depth surface set most
        // recently.
        if (!hasDevice_ || !BindTarget())
        {
            return false;
        }
        // Depth and stencil flags need a depth surface. On the window, BindTarget already fails
        // when one is set, so the window can only have its colour cleared.
        if ((flags & (kClearZBuffer | kClearStencil)) != 0 && depth_ == nullptr)
        {
            return false;
        }
        GLbitfield mask = 0;
        if ((flags & kClearTarget) != 0)
        {
            SetClearColour(colour);
            mask |= GL_COLOR_BUFFER_BIT;
        }
        if ((flags & kClearZBuffer) != 0)
        {
            // glClear respects the depth write mask, so the mask is forced on for the clear and
            // then returned to depthWrite_.
            glDepthMask(GL_TRUE);
            glClearDepth(z);
            mask |= GL_DEPTH_BUFFER_BIT;
        }
        if ((flags & kClearStencil) != 0)
        {
            glStencilMask(0xFF);
            glClearStencil(GLint(stencil));
            mask |= GL_STENCIL_BUFFER_BIT;
        }
        glClear(mask);
        glDepthMask(depthWrite_ ? GL_TRUE : GL_FALSE);
        return glGetError() == GL_NO_ERROR;
    }

    bool ClearRect(uint32_t left, uint32_t top, uint32_t width, uint32_t height, uint32_t colour) override
    {
        // The bounds are checked against the current target, or against the back buffer when no
        // target is set.
        const uint32_t targetWidth = target_ != nullptr ? target_->Width() : backWidth_;
        const uint32_t targetHeight = target_ != nullptr ? target_->Height() : backHeight_;
        if (!hasDevice_ || left > targetWidth || top > targetHeight || width > targetWidth - left ||
            height > targetHeight - top)
        {
            return false;
        }
        // The window's row 0 is its bottom; the framebuffer's targets keep the picture's rows in order. A
        // clear is not rasterized, so the window keeps the clip origin it has.
        const bool onWindow = drawsOnWindow_ && target_ == nullptr;
        if (onWindow)
        {
            // Binds the window without BindTarget, so the clip origin is left as it was.
            // targetDirty_ makes the next BindTarget attach fbo_'s objects again.
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            targetDirty_ = true;
        }
        else if (!BindTarget())
        {
            return false;
        }
        glEnable(GL_SCISSOR_TEST);
        // On the window the scissor's y counts from the bottom. With a height of 600, top 100 and
        // height 50, y is 450.
        glScissor(GLint(left), GLint(onWindow ? targetHeight - top - height : top), GLsizei(width),
                  GLsizei(height));
        SetClearColour(colour);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
        return glGetError() == GL_NO_ERROR;
    }

    bool BeginScene() override
    {
        // Only a flag, so that scenes cannot be nested.
        if (!hasDevice_ || inScene_)
        {
            return false;
        }
        inScene_ = true;
        return true;
    }

    void EndScene() override { inScene_ = false; }

    bool Present() override
    {
        if (!hasDevice_)
        {
            return false;
        }
        // There are three cases: the window was drawn on and only needs a swap; the back buffer
        // renderbuffer is copied to the window and then swapped; or, with no window, nothing is
        // shown.
        if (drawsOnWindow_)
        {
            context_.SwapBuffers();
        }
        else if (context_.HasWindow())
        {
            AttachBackBufferForRead();
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
            // Row 0 of the back buffer is the top of the picture; the window's row 0 is its bottom.
            glBlitFramebuffer(0, 0, GLint(backWidth_), GLint(backHeight_), 0, GLint(backHeight_),
                              GLint(backWidth_), 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
            context_.SwapBuffers();
            targetDirty_ = true;
        }
        return glGetError() == GL_NO_ERROR;
    }

    void SetVertexDeclaration() override {}

    void SetStreamSource(VertexBuffer* buffer, uint32_t stride) override
    {
        stream_ = static_cast<GlVertexBuffer*>(buffer);
        stride_ = stride;
    }

    void SetIndices(IndexBuffer* buffer) override { indices_ = static_cast<GlIndexBuffer*>(buffer); }

    bool DrawIndexed(uint32_t baseVertex, uint32_t, uint32_t, uint32_t startIndex,
                     uint32_t primitiveCount) override
    {
        // The base vertex must be 0. The vertex range arguments are not used.
        if (!hasDevice_ || !declared_ || stream_ == nullptr || indices_ == nullptr || activeProgram_ == 0 ||
            baseVertex != 0 || !BindTarget())
        {
            return false;
        }
        // Checked in 64 bits, so a large primitive count cannot wrap around. With 600 indices,
        // starting at 300 with 100 triangles ends exactly at 600 and passes.
        if (uint64_t(startIndex) + uint64_t(primitiveCount) * 3 > indices_->Count())
        {
            return false;
        }
        glBindVertexArray(vao_);
        glBindBuffer(GL_ARRAY_BUFFER, stream_->Name());
        // Three attributes, each four floats, at byte offsets 0, 16 and 32 of each vertex, spaced
        // by the stride given to SetStreamSource.
        for (GLuint i = 0; i < 3; ++i)
        {
            glEnableVertexAttribArray(i);
            glVertexAttribPointer(i, 4, GL_FLOAT, GL_FALSE, GLsizei(stride_),
                                  reinterpret_cast<const void*>(uintptr_t(i) * 16));
        }
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices_->Name());
        // Set on every draw, because the viewport changes with the target while the program stays
        // installed.
        if (activeTargetSize_ >= 0)
        {
            glUniform2f(activeTargetSize_, 1.0f / float(viewportWidth_), 1.0f / float(viewportHeight_));
        }
        glDrawElements(GL_TRIANGLES, GLsizei(primitiveCount * 3), GL_UNSIGNED_INT,
                       reinterpret_cast<const void*>(uintptr_t(startIndex) * sizeof(uint32_t)));
        return glGetError() == GL_NO_ERROR;
    }

    bool CopyToBackBufferFlipped(Texture& source, uint32_t left, uint32_t top) override
    {
        const uint32_t width = source.Width();
        const uint32_t height = source.Height();
        if (!hasDevice_ || left > backWidth_ || top > backHeight_ || width > backWidth_ - left ||
            height > backHeight_ - top)
        {
            return false;
        }
        // readFbo_ exposes the source texture for reading, so fbo_'s attachments for drawing are
        // left alone on the window path.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, readFbo_);
        glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                               static_cast<GlTexture&>(source).Name(), 0);
        glReadBuffer(GL_COLOR_ATTACHMENT0);
        GLint destinationY0 = 0;
        GLint destinationY1 = 0;
        if (drawsOnWindow_)
        {
            // The window's row 0 is its bottom, where the source's first row goes: no flip in its terms.
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
            // With a height of 600, top 100 and a 200-row source, the rows land at y 300 to 400
            // counted from the bottom. That is the copy's top at the picture's row 100.
            destinationY0 = GLint(backHeight_ - top - height);
            destinationY1 = GLint(backHeight_ - top);
        }
        else
        {
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo_);
            glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                      backColour_);
            glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
            // Giving the destination its larger y first turns the rows over into the renderbuffer,
            // whose row 0 is the picture's top.
            destinationY0 = GLint(top + height);
            destinationY1 = GLint(top);
        }
        // fbo_'s attachments, or the framebuffer binding, have changed, so the next BindTarget
        // must set them again.
        targetDirty_ = true;
        const bool complete = glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE &&
                              glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        if (complete)
        {
            // Unscaled and unflipped, the driver can copy memory instead of shading a quad.
            glBlitFramebuffer(0, 0, GLint(width), GLint(height), GLint(left), destinationY0,
                              GLint(left + width), destinationY1, GL_COLOR_BUFFER_BIT, GL_NEAREST);
            if (DrawTargetHasAlpha())
            {
                // The picture's alpha is not copied: the back buffer shows it opaque.
                glEnable(GL_SCISSOR_TEST);
                glScissor(GLint(left), std::min(destinationY0, destinationY1), GLsizei(width),
                          GLsizei(height));
                // Only alpha is written: the scissored clear sets alpha to 1 over the copied
                // rectangle and leaves its colours alone.
                glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
                glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
                glClear(GL_COLOR_BUFFER_BIT);
                glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
                glDisable(GL_SCISSOR_TEST);
            }
        }
        glBindFramebuffer(GL_READ_FRAMEBUFFER, readFbo_);
        // Detaches the source texture from readFbo_, so the framebuffer holds no texture that may
        // be destroyed later.
        glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return complete && glGetError() == GL_NO_ERROR;
    }

    bool ReadRenderTarget(Texture& target, std::vector<uint32_t>& pixels) override
    {
        if (!hasDevice_ || !target.IsRenderTarget())
        {
            return false;
        }
        return target.ReadBack(pixels);
    }

    bool ReadBackBuffer(std::vector<uint32_t>& pixels, uint32_t& width, uint32_t& height) override
    {
        if (!hasDevice_)
        {
            return false;
        }
        width = backWidth_;
        height = backHeight_;
        pixels.assign(size_t(width) * height, 0);
        // On the window, the back buffer itself is read. Otherwise the renderbuffer is attached to
        // fbo_ and read.
        if (drawsOnWindow_)
        {
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            glReadBuffer(GL_BACK);
            targetDirty_ = true;
        }
        else
        {
            AttachBackBufferForRead();
        }
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glReadPixels(0, 0, GLsizei(width), GLsizei(height), GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                     pixels.data());
        if (drawsOnWindow_)
        {
            // The window's rows come bottom first.
            for (uint32_t top = 0, bottom = height; top + 1 < bottom; ++top, --bottom)
            {
                std::swap_ranges(pixels.begin() + ptrdiff_t(top) * width,
                                 pixels.begin() + ptrdiff_t(top + 1) * width,
                                 pixels.begin() + ptrdiff_t(bottom - 1) * width);
            }
        }
        return glGetError() == GL_NO_ERROR;
    }

    // Called by the objects this device made.
    void OnTextureDestroyed(const GlTexture* texture)
    {
        // Effects drop their raw pointer before the texture is gone, so BeginPass cannot bind a
        // deleted name.
        for (GlEffect* effect : effects_)
        {
            effect->ForgetTexture(texture);
        }
        if (target_ == texture)
        {
            target_ = nullptr;
            targetDirty_ = true;
        }
        // Texture and renderbuffer names are separate, so the name alone does not identify the
        // attachment. Clearing it and setting targetDirty_ makes BindTarget attach again.
        if (boundColour_ == texture->Name() && boundColourIsTexture_)
        {
            boundColour_ = 0;
            targetDirty_ = true;
        }
    }
    void OnDepthStencilDestroyed(const GlDepthStencil* surface)
    {
        if (depth_ == surface)
        {
            depth_ = nullptr;
        }
        // Always dirty, so the next BindTarget attaches the depth surface afresh.
        targetDirty_ = true;
    }
    void OnEffectCreated(GlEffect* effect) { effects_.push_back(effect); }
    void OnEffectDestroyed(GlEffect* effect)
    {
        effects_.erase(std::remove(effects_.begin(), effects_.end(), effect), effects_.end());
    }
    // DrawIndexed fails until a program has been installed. It also uses the location recorded
    // here to set targetSizeInv.
    void UseProgram(GLuint program, GLint targetSizeLocation)
    {
        activeProgram_ = program;
        activeTargetSize_ = targetSizeLocation;
        glUseProgram(program);
    }

private:
    bool SizeBackBuffer(const PresentParams& params)
    {
        // A zero size fails without changing the current size.
        if (params.width == 0 || params.height == 0)
        {
            return false;
        }
        backWidth_ = params.width;
        backHeight_ = params.height;
        // Only the renderbuffer back buffer has storage here. The window's back buffer follows the
        // window.
        if (backColour_ != 0)
        {
            glBindRenderbuffer(GL_RENDERBUFFER, backColour_);
            glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, GLsizei(backWidth_), GLsizei(backHeight_));
            backColourBytes_.Set(uint64_t(backWidth_) * backHeight_ * 4);
        }
        context_.SetSwapInterval(int(params.swapInterval));
        targetDirty_ = true;
        // A texture target keeps its own viewport; the new size applies once the back buffer is
        // chosen again.
        if (target_ == nullptr)
        {
            SetViewport(backWidth_, backHeight_);
        }
        return glGetError() == GL_NO_ERROR;
    }

    void SetViewport(uint32_t width, uint32_t height)
    {
        // The stored size is at least 1, because DrawIndexed divides by it. glViewport still gets
        // the real size.
        viewportWidth_ = std::max<uint32_t>(width, 1);
        viewportHeight_ = std::max<uint32_t>(height, 1);
        glViewport(0, 0, GLsizei(width), GLsizei(height));
    }

    void ApplyBlendFunc()
    {
        auto factor = [](uint32_t value) -> GLenum
        {
            switch (value)
            {
            case kBlendOne:
                return GL_ONE;
            case kBlendInvSrcAlpha:
                return GL_ONE_MINUS_SRC_ALPHA;
            case 5:
                return GL_SRC_ALPHA;
            default:
                return GL_ZERO;
            }
        };
        // Values that are not handled map to GL_ZERO.
        glBlendFunc(factor(srcBlend_), factor(destBlend_));
    }

    // Points the framebuffer at the current target and depth-stencil; false when it cannot be drawn to.
    bool BindTarget()
    {
        if (drawsOnWindow_ && target_ == nullptr)
        {
            // Straight onto the window, its origin turned to the top left so that rows keep their order
            // and the rasterizer's edge rules follow the flip, as a flipping copy would.
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            SetClipOrigin(GL_UPPER_LEFT);
            targetDirty_ = true;
            // The window has no attachment for the device's depth surfaces, so drawing there fails
            // while one is set.
            return depth_ == nullptr;
        }
        glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
        SetClipOrigin(GL_LOWER_LEFT);
        // Attaches only after a change, but checks completeness on every call.
        if (targetDirty_)
        {
            if (target_ != nullptr)
            {
                glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target_->Name(),
                                       0);
                boundColour_ = target_->Name();
                boundColourIsTexture_ = true;
            }
            else
            {
                glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, backColour_);
                boundColour_ = backColour_;
                boundColourIsTexture_ = false;
            }
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                      depth_ != nullptr ? depth_->Name() : 0);
            targetDirty_ = false;
        }
        return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }

    // Clears write every channel of a colour, whatever the blend state's write masks.
    static void SetClearColour(uint32_t colour)
    {
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        // Takes the colour as 0xAARRGGBB. For 0x80FF0000, red is 1 and alpha is 128/255.
        glClearColor(float((colour >> 16) & 0xFF) / 255.0f, float((colour >> 8) & 0xFF) / 255.0f,
                     float(colour & 0xFF) / 255.0f, float(colour >> 24) / 255.0f);
    }

    void SetClipOrigin(GLenum origin)
    {
        // Tracks the last origin set, so the GL call is made only when the origin changes.
        if (clipOrigin_ != origin)
        {
            // Depth keeps OpenGL's default range of -1 to 1; only the origin changes.
            glClipControl(origin, GL_NEGATIVE_ONE_TO_ONE);
            clipOrigin_ = origin;
        }
    }

    // Alpha bits of the framebuffer bound for drawing.
    bool DrawTargetHasAlpha() const
    {
        GLint bits = 0;
        // The window's colour buffer is GL_BACK_LEFT; fbo_'s colour buffer is its first colour
        // attachment.
        glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER,
                                              drawsOnWindow_ ? GL_BACK_LEFT : GL_COLOR_ATTACHMENT0,
                                              GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE, &bits);
        return bits > 0;
    }

    static bool HasClipControl()
    {
        GLint count = 0;
        glGetIntegerv(GL_NUM_EXTENSIONS, &count);
        // A core profile lists extensions one by one through glGetStringi, not as one string.
        for (GLint i = 0; i < count; ++i)
        {
            const char* name = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, GLuint(i)));
            if (name != nullptr && std::strcmp(name, "GL_ARB_clip_control") == 0)
            {
                return true;
            }
        }
        return false;
    }

    void AttachBackBufferForRead()
    {
        glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, backColour_);
        // The depth attachment is removed, so the framebuffer only holds the back buffer's colour.
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
        glReadBuffer(GL_COLOR_ATTACHMENT0);
        targetDirty_ = true;
    }

    void DestroyDeviceObjects()
    {
        // Puts OpenGL's default origin back; only a created device can have changed it.
        if (hasDevice_)
        {
            SetClipOrigin(GL_LOWER_LEFT);
        }
        if (fbo_ != 0)
        {
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            glDeleteFramebuffers(1, &fbo_);
        }
        if (readFbo_ != 0)
        {
            glDeleteFramebuffers(1, &readFbo_);
        }
        if (vao_ != 0)
        {
            glDeleteVertexArrays(1, &vao_);
        }
        if (backColour_ != 0)
        {
            glDeleteRenderbuffers(1, &backColour_);
        }
        fbo_ = readFbo_ = vao_ = backColour_ = 0;
        // Leaves the back buffer's share at 0 until SizeBackBuffer counts it again.
        backColourBytes_.Set(0);
        hasDevice_ = false;
        declared_ = false;
        target_ = nullptr;
        depth_ = nullptr;
    }

    // The device keeps a reference to the context, so the context must outlive it.
    GlContext& context_;
    // Tests compare drawing onto the window with the flipping copy it replaces.
    bool presentByBlit_;
    // The back buffer is the window's own, not a framebuffer of the device's that Present copies.
    bool drawsOnWindow_ = false;
    // Mirrors the origin last passed to glClipControl. It starts at OpenGL's default.
    GLenum clipOrigin_ = GL_LOWER_LEFT;
    bool hasDevice_ = false;
    bool declared_ = false;
    bool inScene_ = false;
    GLuint fbo_ = 0;
    // Source of copies onto the back buffer.
    GLuint readFbo_ = 0;
    GLuint vao_ = 0;
    GLuint backColour_ = 0;
    // What the objects made on this device hold in the driver; the total is declared ahead of the count
    // that adds to it.
    uint64_t driverBytes_ = 0;
    CountedBytes backColourBytes_{driverBytes_, 0};
    uint32_t backWidth_ = 0;
    uint32_t backHeight_ = 0;
    uint32_t viewportWidth_ = 1;
    uint32_t viewportHeight_ = 1;
    GlTexture* target_ = nullptr;
    GlDepthStencil* depth_ = nullptr;
    // Set whenever fbo_'s attachments may differ from target_ and depth_, or after other code has
    // bound another framebuffer.
    bool targetDirty_ = true;
    // fbo_'s colour attachment as BindTarget last set it, together with whether that name is a
    // texture.
    GLuint boundColour_ = 0;
    bool boundColourIsTexture_ = false;
    bool depthWrite_ = true;
    uint32_t srcBlend_ = kBlendOne;
    // Matches what CreateDevice sets.
    uint32_t destBlend_ = 1;
    GlVertexBuffer* stream_ = nullptr;
    uint32_t stride_ = sizeof(Vertex);
    GlIndexBuffer* indices_ = nullptr;
    GLuint activeProgram_ = 0;
    GLint activeTargetSize_ = -1;
    // Live effects, so that a destroyed texture can be removed from each of them.
    std::vector<GlEffect*> effects_;
};

GlTexture::~GlTexture()
{
    // The device is told before the name is deleted, while pointers to this texture can still be
    // compared.
    device_.OnTextureDestroyed(this);
    glDeleteTextures(1, &name_);
}

GlDepthStencil::~GlDepthStencil()
{
    device_.OnDepthStencilDestroyed(this);
    glDeleteRenderbuffers(1, &name_);
}

GlEffect::GlEffect(GlDevice& device, GLuint vertex, std::vector<GlTechnique> techniques)
    : device_(device), vertex_(vertex), techniques_(std::move(techniques))
{
    // Registers with the device so that destroyed textures can be forgotten. The device must
    // outlive the effect.
    device_.OnEffectCreated(this);
}

GlEffect::~GlEffect()
{
    device_.OnEffectDestroyed(this);
    for (GlTechnique& technique : techniques_)
    {
        DeletePrograms(technique);
        // The effect owns the shared vertex shader and deletes it last.
        glDeleteSamplers(1, &technique.sampler);
    }
    glDeleteShader(vertex_);
}

bool GlEffect::BeginPass(uint32_t pass)
{
    if (current_ < 0 || pass != 0)
    {
        return false;
    }
    GlTechnique& technique = techniques_[size_t(current_)];
    unsigned variant = variant_;
    // With variant_ 3 and a technique that never mentions PLAIN_COLOUR, variantSources[3] is
    // empty, so the opaque-texel variant 1 is used.
    if ((variant & kPlainColour) != 0 && technique.variantSources[variant].empty())
    {
        // A technique that does not test PLAIN_COLOUR is its own plain-colour variant.
        variant &= ~kPlainColour;
    }
    // Variant 0 is linked in CreateEffectFromFile. The other variants are linked here the first
    // time they are drawn with.
    if (technique.programs[variant].program == 0)
    {
        if (technique.variantFailed[variant])
        {
            return false;
        }
        std::string errors;
        technique.programs[variant] =
            LinkProgram(vertex_, technique.variantSources[variant], technique.name, errors);
        if (technique.programs[variant].program == 0)
        {
            technique.variantFailed[variant] = true;
            platform::DebuggerOutput(("Shader variant of " + technique.name + " failed:\n" + errors).c_str());
            return false;
        }
    }
    const GlProgram& program = technique.programs[variant];
    device_.UseProgram(program.program, program.targetSizeInv);
    if (program.diffuseTex >= 0)
    {
        // The diffuse texture always uses unit 0. The technique's sampler overrides the texture's
        // own filter and addressing. A null texture binds 0.
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, diffuseTex_ != nullptr ? diffuseTex_->Name() : 0);
        glBindSampler(0, technique.sampler);
        glUniform1i(program.diffuseTex, 0);
    }
    if (program.fogColour >= 0)
    {
        glUniform4fv(program.fogColour, 1, fogColour_.data());
    }
    if (program.textureDimensionsInv >= 0)
    {
        glUniform4fv(program.textureDimensionsInv, 1, textureDimensionsInv_.data());
    }
    return true;
}

EffectResult GlDevice::CreateEffectFromFile(const std::string& path)
{
    EffectResult result;
    std::ifstream file(path, std::ios::binary);
    // A missing device is also reported as NotFound.
    if (!hasDevice_ || !file)
    {
        result.status = EffectStatus::NotFound;
        return result;
    }
    std::ostringstream text;
    text << file.rdbuf();
    EffectSource source;
    std::string errors;
    if (!ParseEffectSource(text.str(), source, errors))
    {
        result.status = EffectStatus::CompileFailed;
        result.errors = path + ": " + errors;
        return result;
    }
    // If the vertex shader fails, the loop below stops at once and the errors already collected
    // make the whole effect fail.
    GLuint vertex = CompileShader(GL_VERTEX_SHADER, source.vertex, "vertex", errors);
    std::vector<GlTechnique> techniques;
    for (const TechniqueSource& techniqueSource : source.techniques)
    {
        if (vertex == 0)
        {
            break;
        }
        GlTechnique technique;
        technique.name = techniqueSource.name;
        technique.programs[0] = LinkProgram(vertex, techniqueSource.fragment(), techniqueSource.name, errors);
        if (technique.programs[0].program == 0)
        {
            // A technique that fails does not stop the loop, so the messages of every failed
            // technique are collected before the effect is rejected.
            continue;
        }
        for (unsigned variant = 1; variant < kVariantCount; ++variant)
        {
            // Index 0 stays empty, because variant 0 is linked above and never read from
            // variantSources.
            technique.variantSources[variant] = techniqueSource.fragments[variant];
        }
        glGenSamplers(1, &technique.sampler);
        GLint filter = techniqueSource.sampler.linear ? GL_LINEAR : GL_NEAREST;
        GLint address = techniqueSource.sampler.wrap ? GL_REPEAT : GL_CLAMP_TO_EDGE;
        glSamplerParameteri(technique.sampler, GL_TEXTURE_MIN_FILTER, filter);
        glSamplerParameteri(technique.sampler, GL_TEXTURE_MAG_FILTER, filter);
        glSamplerParameteri(technique.sampler, GL_TEXTURE_WRAP_S, address);
        glSamplerParameteri(technique.sampler, GL_TEXTURE_WRAP_T, address);
        techniques.push_back(technique);
    }
    // Any error at all rejects the whole effect, and every program, sampler and the vertex shader
    // made so far are deleted.
    if (!errors.empty())
    {
        for (GlTechnique& technique : techniques)
        {
            DeletePrograms(technique);
            glDeleteSamplers(1, &technique.sampler);
        }
        if (vertex != 0)
        {
            glDeleteShader(vertex);
        }
        result.status = EffectStatus::CompileFailed;
        result.errors = errors;
        return result;
    }
    result.status = EffectStatus::Ok;
    // The effect takes over the vertex shader and the techniques' programs and samplers.
    result.effect = std::make_unique<GlEffect>(*this, vertex, std::move(techniques));
    return result;
}
} // namespace

std::unique_ptr<Device> CreateGlDevice(GlContext& context, bool presentByBlit)
{
    // Changes the allocator's settings for the whole process, every time a device is created.
    KeepFreedHeapMemory();
    return std::make_unique<GlDevice>(context, presentByBlit);
}
} // namespace gfx
