/*
 * Checks how qoRenderer drives the recording device: device creation and its error messages,
 * device objects that follow the client size, per-mode draw state in DrawBatch, and whole frames
 * that clear, compose the view onto the back buffer, present and capture screenshots. The device
 * records each call as a string, and a name added to `failing` makes that call fail. Tests clear
 * the call log just before the step they check and compare call strings, filtering them with
 * Contains and Matching. Most tests must call UpdateClientSize first, because that is what creates
 * the device and its objects.
 */
#include "tests/graphics/renderer_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

namespace
{
using Calls = std::vector<std::string>;

bool Contains(const Calls& calls, const std::string& call)
{
    return std::find(calls.begin(), calls.end(), call) != calls.end();
}

// rfind with position 0 matches only at the start, so this keeps the calls whose text begins with
// the prefix.
Calls Matching(const Calls& calls, const std::string& prefix)
{
    Calls result;
    for (const std::string& call : calls)
    {
        if (call.rfind(prefix, 0) == 0)
        {
            result.push_back(call);
        }
    }
    return result;
}

TEST(RendererDevice, CreationFailuresShowTheirMessages)
{
    // One device failure per row: the message box text it should raise, whether the renderer ends
    // up ready, and whether effect creation was still attempted.
    struct Case
    {
        const char* failing;
        std::string effectErrors;
        Calls messages;
        bool ready;
        bool effectTried;
    };
    const Case cases[] = {
        {"Initialise", "", {"Error: Unable to initialise DirectX"}, false, false},
        {"GetCaps", "", {"Error: Failed to get device capabilities"}, false, false},
        {"CreateDevice", "", {"Error!: Error initialising DirectX"}, false, false},
        {"CreateVertexDeclaration", "", {"Error: Error creating vertex declaration."}, true, true},
        {"CreateEffect", "", {"Error loading: content/shaders/dxshader"}, false, true},
        {"CreateEffect", "line 3: nope", {"Error compiling: content/shaders/dxshader"}, false, true},
        {"NullEffect", "", {"Error: Failed to load shader"}, false, true},
    };
    for (const Case& c : cases)
    {
        RecordingRenderer r;
        r.device->failing.insert(c.failing);
        r.device->effectErrors = c.effectErrors;
        // Compile errors reach only stderr, so the log is captured to find them.
        testing::internal::CaptureStderr();
        r.renderer->UpdateClientSize();
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(r.messages, c.messages) << c.failing;
        EXPECT_EQ(r.renderer->DeviceReady(), c.ready) << c.failing;
        EXPECT_EQ(!r.device->CallsStartingWith("CreateEffect").empty(), c.effectTried) << c.failing;
        if (!c.effectErrors.empty())
        {
            EXPECT_NE(log.find("\nCompile Errors:\n" + c.effectErrors + "\n"), std::string::npos) << log;
        }
        // A renderer that is not ready skips its frames.
        r.device->calls.clear();
        // The call log is cleared first, so any Present seen afterwards comes from this frame
        // alone.
        r.renderer->BuildBatches();
        r.renderer->RenderFrame();
        EXPECT_EQ(r.device->CallsStartingWith("Present").size(), c.ready ? 1u : 0u) << c.failing;
    }
}

TEST(RendererDevice, VertexProcessingFollowsTheCapabilities)
{
    RecordingRenderer r;
    // With no hardware vertex processing reported, the device is created with the "software" flag.
    r.device->hardwareVertexProcessing = false;
    r.renderer->UpdateClientSize();
    EXPECT_TRUE(Contains(r.device->calls, "CreateDevice 1200 800 1 software"));
}

TEST(RendererDevice, DeviceObjectsFollowTheClientSize)
{
    RecordingRenderer r(1200, 800);
    r.renderer->UpdateClientSize();
    ASSERT_TRUE(r.renderer->DeviceReady());
    const Calls& first = r.device->calls;
    EXPECT_TRUE(Contains(first, "CreateDevice 1200 800 1 hardware"));
    EXPECT_TRUE(Contains(first, "CreateDepthStencil 1200 800"));
    EXPECT_TRUE(Contains(first, "CreateVertexBuffer 1048576"));
    EXPECT_TRUE(Contains(first, "CreateIndexBuffer 1572864"));
    EXPECT_TRUE(Contains(first, "CreateEffect content/shaders/dxshader"));
    // Three textures follow the device: a 128 x 128 noise texture, then two render targets. The
    // 1200-wide view is 16:9, so 1200 x 675, and its half is 600 x 337 after truncation.
    EXPECT_EQ(Matching(first, "CreateTexture"),
              (Calls{"CreateTexture #1 128 128 A8R8G8B8", "CreateTexture #2 600 337 A8R8G8B8 target",
                     "CreateTexture #3 1200 675 A8R8G8B8 target"}));
    // The view sizes are rounded up to powers of two: 1200 becomes 2048 and 800 becomes 1024.
    EXPECT_EQ(r.renderer->ViewWidthPow2(), 2048u);
    EXPECT_EQ(r.renderer->ViewHeightPow2(), 1024u);
    // Noise is written at every creation.
    EXPECT_EQ(Matching(first, "Upload").size(), 1u);

    r.device->calls.clear();
    r.renderer->UpdateClientSize();
    // An unchanged client size causes no device calls at all.
    EXPECT_TRUE(r.device->calls.empty());

    // A minimised window changes nothing until it comes back.
    r.clientWidth = 0;
    r.renderer->UpdateClientSize();
    EXPECT_TRUE(r.device->calls.empty());
    EXPECT_EQ(r.renderer->ViewWidth(), 1200u);

    r.clientWidth = 1000;
    r.clientHeight = 400;
    // At 1000 x 400 the height limits the view: 400 * 16 / 9 gives 711 x 400, and the half view is
    // 355 x 200.
    r.renderer->UpdateClientSize();
    const Calls& resized = r.device->calls;
    EXPECT_TRUE(Contains(resized, "Reset 1000 400"));
    // A resize resets the existing device rather than creating a new one, and recreates its
    // size-dependent objects.
    EXPECT_FALSE(Contains(resized, "CreateDevice 1000 400 1 hardware"));
    EXPECT_TRUE(Contains(resized, "ReleaseTexture #3"));
    EXPECT_TRUE(Contains(resized, "CreateDepthStencil 1000 400"));
    EXPECT_TRUE(Contains(resized, "CreateEffect content/shaders/dxshader"));
    EXPECT_EQ(Matching(resized, "CreateTexture"),
              (Calls{"CreateTexture #4 128 128 A8R8G8B8", "CreateTexture #5 355 200 A8R8G8B8 target",
                     "CreateTexture #6 711 400 A8R8G8B8 target"}));
    EXPECT_TRUE(r.renderer->DeviceReady());
    EXPECT_TRUE(r.messages.empty());
}

TEST(RendererDevice, FailedResetLeavesTheRendererWithoutObjects)
{
    RecordingRenderer r;
    r.renderer->UpdateClientSize();
    // Only the reset fails, so the first UpdateClientSize succeeds and the resize that follows
    // reports the error.
    r.device->failing.insert("Reset");
    r.clientWidth = 800;
    r.renderer->UpdateClientSize();
    EXPECT_EQ(r.messages, (Calls{"Error!: Error resetting DirectX device"}));
    EXPECT_FALSE(r.renderer->DeviceReady());
}

class DrawBatchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        r.renderer->UpdateClientSize();
        ASSERT_TRUE(r.renderer->DeviceReady());
        // Device names of the renderer's textures, as they appear in recorded calls such as
        // SetRenderTarget and SetTexture.
        view = gfx::RecordingDevice::NameOf(r.renderer->ViewTexture().Texture());
        half = gfx::RecordingDevice::NameOf(r.renderer->HalfViewTexture().Texture());
        noise = gfx::RecordingDevice::NameOf(r.renderer->NoiseTexture().Texture());
    }

    // Returns only the calls made by this one DrawBatch. The defaults draw 3 quads from quad 5,
    // with a fog word of 0x00FFFFFF.
    Calls Draw(uint32_t key, uint32_t fog = 0x00FFFFFF, uint32_t first = 5, uint32_t count = 3)
    {
        r.device->calls.clear();
        r.renderer->DrawBatch(first, count, key, fog);
        return r.device->calls;
    }

    RecordingRenderer r;
    std::string view;
    std::string half;
    std::string noise;
};

TEST_F(DrawBatchTest, EachModeHasItsTechniqueDepthAndTarget)
{
    struct Case
    {
        uint8_t mode;
        const char* technique;
        int depthTest;
        int depthWrite;
        const char* target; // "view", "half" or "back"
    };
    const Case cases[] = {
        {kModeFlatColour, "FlatColour", 1, 1, "view"},
        {kModeMain, "Main", 1, 1, "view"},
        {kModeMainNoFilter, "MainNoFilter", 1, 1, "view"},
        {kModePlainQuad, "PlainQuad", 1, 0, "view"},
        {kModeDitheredGradient, "DitheredGradient", 1, 0, "view"},
        {kModeTrailSprite, "MainTrail", 1, 0, "view"},
        {kModeGlass, "Glass", 1, 0, "view"},
        {kModeBlur, "BlurX", 0, 0, "half"},
        {kModeComposition, "Diffuse", 0, 0, "back"},
    };
    for (const Case& c : cases)
    {
        // Key built with texture index 1, this case's mode and no flags.
        const Calls calls = Draw(MakeKey(1, c.mode, 0));
        const std::string label = std::string("mode ") + std::to_string(c.mode);
        EXPECT_EQ(Matching(calls, "SetTechnique"), (Calls{std::string("SetTechnique ") + c.technique}))
            << label;
        EXPECT_TRUE(Contains(calls, "SetRenderState ZEnable " + std::to_string(c.depthTest))) << label;
        EXPECT_TRUE(Contains(calls, "SetRenderState ZWriteEnable " + std::to_string(c.depthWrite))) << label;
        EXPECT_TRUE(Contains(calls, "SetRenderState AlphaBlendEnable 0")) << label;
        // Maps the case's target name onto the device name of the render target it expects.
        const std::string target = std::string(c.target) == "view"   ? view
                                   : std::string(c.target) == "half" ? half
                                                                     : "back";
        EXPECT_EQ(Matching(calls, "SetRenderTarget").back(), "SetRenderTarget " + target) << label;
        EXPECT_EQ(Matching(calls, "SetDepthStencil").back(),
                  std::string("SetDepthStencil ") + (target == "back" ? "none" : "depth"))
            << label;
        // Quads take six indices and two triangles each, so quad 5 starts at index 30, and 3 quads
        // make 6 primitives.
        EXPECT_EQ(Matching(calls, "DrawIndexed"), (Calls{"DrawIndexed 0 0 1048576 30 6"})) << label;
        // Flat colour sets no parameter; every other mode sets all three.
        EXPECT_EQ(Matching(calls, "SetTexture").size() + Matching(calls, "SetVector").size(),
                  c.mode == kModeFlatColour ? 0u : 3u)
            << label;
    }
}

TEST_F(DrawBatchTest, DrawQuadsBindsBuffersAndRunsPassZero)
{
    const Calls calls = Draw(MakeKey(0, kModeFlatColour, 0), 0x00FFFFFF, 2, 4);
    // DrawBatch ends with these eight calls: binding the vertex declaration, buffers and stride,
    // then pass 0 of the effect. Quad 2 starts at index 12 and 4 quads make 8 primitives.
    const Calls tail(calls.end() - 8, calls.end());
    EXPECT_EQ(tail, (Calls{"SetVertexDeclaration", "SetStreamSource vb 48", "SetIndices ib", "EffectBegin",
                           "BeginPass 0", "DrawIndexed 0 0 1048576 12 8", "EndPass", "EffectEnd"}));
}

TEST_F(DrawBatchTest, TranslucentKeysBlendPremultipliedWithoutDepthWrites)
{
    // Blending is switched on and depth writes are switched off, while the depth test stays on.
    const Calls calls = Draw(MakeKey(1, kModeMain, kKeyTranslucent));
    EXPECT_TRUE(Contains(calls, "SetRenderState AlphaBlendEnable 1"));
    EXPECT_TRUE(Contains(calls, "SetRenderState SrcBlend 2"));
    EXPECT_TRUE(Contains(calls, "SetRenderState DestBlend 6"));
    EXPECT_TRUE(Contains(calls, "SetRenderState ZWriteEnable 0"));
    EXPECT_TRUE(Contains(calls, "SetRenderState ZEnable 1"));
}

TEST_F(DrawBatchTest, ParametersComeFromTheKeyTextureAndFogWord)
{
    Calls calls = Draw(MakeKey(r.renderer->NoiseTexture().index, kModeMain, 0), 0x80FF4020);
    EXPECT_TRUE(Contains(calls, "SetTexture diffuseTex " + noise));
    // The fog word is split into its bytes and each is divided by 255, in red, green, blue, alpha
    // order: 0x80FF4020 gives 1.0, 64/255, 32/255 and 128/255.
    EXPECT_TRUE(Contains(calls, "SetVector fogColour 1.000000 0.250980 0.125490 0.501961"));
    // 1/128 for the 128-pixel noise texture.
    EXPECT_TRUE(Contains(calls, "SetVector textureDimensionsInv 0.007812 0.007812 1.000000 1.000000"));

    // Index 99 names no texture: no texture is bound and the dimensions fall back to 1.
    calls = Draw(MakeKey(99, kModeMain, 0));
    EXPECT_TRUE(Contains(calls, "SetTexture diffuseTex none"));
    EXPECT_TRUE(Contains(calls, "SetVector textureDimensionsInv 1.000000 1.000000 1.000000 1.000000"));

    // The dithered gradient tiles its 128-pixel noise over the view.
    calls = Draw(MakeKey(r.renderer->NoiseTexture().index, kModeDitheredGradient, 0));
    // 1200 / 128 = 9.375 and 675 / 128 = 5.273438: the view size measured in noise tiles.
    EXPECT_TRUE(Contains(calls, "SetVector textureDimensionsInv 9.375000 5.273438 1.000000 1.000000"));
}

TEST_F(DrawBatchTest, UnknownModesKeepTheTechniqueAndEmptyOrMarkerBatchesDrawNothing)
{
    // Mode 77 sets no technique and only two vectors, turns depth writes off, and still draws.
    Calls calls = Draw(MakeKey(1, 77, 0));
    EXPECT_TRUE(Matching(calls, "SetTechnique").empty());
    EXPECT_EQ(Matching(calls, "SetVector").size(), 2u);
    EXPECT_TRUE(Contains(calls, "SetRenderState ZWriteEnable 0"));
    EXPECT_EQ(Matching(calls, "DrawIndexed").size(), 1u);

    for (uint8_t mode : {kModeTrailBegin, kModeTrailEnd})
    {
        EXPECT_TRUE(Matching(Draw(MakeKey(0, mode, 0)), "DrawIndexed").empty()) << int(mode);
    }
    // A zero count leaves the device untouched, with not even a state change.
    EXPECT_TRUE(Draw(MakeKey(0, kModeMain, 0), 0, 0, 0).empty());
}

TEST_F(DrawBatchTest, MarkerBatchesStillAdvanceTheFirstQuad)
{
    // Drawn the plain way: one draw per batch.
    r.renderer->SetFastFrame(false);
    // The scene is handed to the renderer, and releasing the local reference leaves the renderer
    // as its only owner.
    auto* scene = new qo_render_scene(r.renderer.get(), nullptr, 1, 1);
    r.renderer->AddScene(scene);
    scene->Release();
    scene->BeginTrail(0, 0);
    scene->DrawRectangle(0, 0, -10, -10, 10, 10, 0, 0xFF00FF00);
    scene->EndTrail();
    scene->DrawRectangle(0, 0, -10, -10, 10, 10, 0, 0xFF0000FF);
    scene->DrawRectangle(0, 0, -10, -10, 10, 10, 0, 0xFF0000FF);
    r.renderer->BuildBatches();
    r.device->calls.clear();
    r.renderer->RenderFrame();
    // Markers are opaque and come first: begin (quad 0), end (quad 1); then the flat quads from 2 on, and
    // the composition quad at 5.
    EXPECT_EQ(Matching(r.device->calls, "DrawIndexed"),
              (Calls{"DrawIndexed 0 0 1048576 12 6", "DrawIndexed 0 0 1048576 30 2"}));
}

TEST_F(DrawBatchTest, FrameClearsOnceAndPresentsAndCapturesOnRequest)
{
    r.renderer->BuildBatches();
    r.device->calls.clear();
    r.renderer->RenderFrame();
    const Calls first = r.device->calls;
    // The view copied onto the window covers all of it but the bars: only they are cleared there.
    EXPECT_EQ(Matching(first, "Clear"),
              (Calls{"Clear 6 00000000 1 0", "Clear 1 FF000000 1 0", "ClearRect 0 0 1200 63 00000000",
                     "ClearRect 0 738 1200 62 00000000"}));
    EXPECT_TRUE(Contains(first, "BeginScene"));
    EXPECT_TRUE(Contains(first, "SetRenderState ZFunc 4"));
    const Calls ending(first.end() - 4, first.end());
    // Each frame ends by going back to the back buffer without depth, then ending the scene and
    // presenting.
    EXPECT_EQ(ending, (Calls{"SetRenderTarget back", "SetDepthStencil none", "EndScene", "Present"}));
    EXPECT_EQ(r.renderer->ScreenshotPng(), nullptr);

    r.renderer->RequestScreenshot();
    r.device->calls.clear();
    r.renderer->RenderFrame();
    // With a capture pending the frame makes three clear calls instead of four, and reads back the
    // view target.
    EXPECT_EQ(Matching(r.device->calls, "Clear").size(), 3u);
    EXPECT_TRUE(Contains(r.device->calls, "ReadRenderTarget " + view));
    EXPECT_NE(r.renderer->ScreenshotPng(), nullptr);
    EXPECT_GT(r.renderer->ScreenshotPngSize(), 8u);
    // The capture is the picture a level saved now would take.
    const uint8_t* png = r.renderer->ScreenshotPng();
    // The capture also becomes the level picture.
    EXPECT_EQ(r.renderer->LevelPicture(), std::vector<uint8_t>(png, png + r.renderer->ScreenshotPngSize()));

    r.device->calls.clear();
    r.renderer->RenderFrame();
    // A request is served once: the next frame reads nothing back.
    EXPECT_TRUE(Matching(r.device->calls, "ReadRenderTarget").empty());

    // A level load hands over its own picture, or none.
    const uint8_t loaded[] = {1, 2, 3};
    // The picture bytes are copied in, and a null pointer with a zero size clears the picture.
    r.renderer->SetLevelPicture(loaded, sizeof loaded);
    EXPECT_EQ(r.renderer->LevelPicture(), std::vector<uint8_t>({1, 2, 3}));
    r.renderer->SetLevelPicture(nullptr, 0);
    EXPECT_TRUE(r.renderer->LevelPicture().empty());
}

// The view goes onto the back buffer as a copy, centred as the composition quad would put it; the quad is
// drawn when the copy fails and in plain frames.
TEST(RendererDevice, CompositionCopiesTheViewOrDrawsItsQuad)
{
    struct Case
    {
        int width, height;
        bool fast;
        bool copyFails;
        const char* copy; // expected copy call, "" for none
        bool quad;
    };
    // Copy offsets centre the view: at 1000 x 400 the 711-wide view starts at (1000 - 711) / 2 =
    // 144.5, rounded to 145, and at 1280 x 720 it fills the window.
    const Case cases[] = {
        {1200, 800, true, false, "CopyToBackBufferFlipped #3 0 63", false},
        {1000, 400, true, false, "CopyToBackBufferFlipped #3 145 0", false},
        {1280, 720, true, false, "CopyToBackBufferFlipped #3 0 0", false},
        {1200, 800, true, true, "CopyToBackBufferFlipped #3 0 63", true},
        {1200, 800, false, false, "", true},
    };
    for (const Case& c : cases)
    {
        const std::string label = std::to_string(c.width) + " x " + std::to_string(c.height) +
                                  (c.fast ? "" : " plain") + (c.copyFails ? " failing" : "");
        RecordingRenderer r(c.width, c.height);
        r.renderer->UpdateClientSize();
        r.renderer->SetFastFrame(c.fast);
        if (c.copyFails)
        {
            r.device->failing.insert("CopyToBackBufferFlipped");
        }
        r.renderer->BuildBatches();
        r.device->calls.clear();
        r.renderer->RenderFrame();
        const Calls copies = Matching(r.device->calls, "CopyToBackBufferFlipped");
        // An empty expected string means no copy is attempted.
        EXPECT_EQ(copies, *c.copy == 0 ? Calls{} : Calls{c.copy}) << label;
        EXPECT_EQ(Contains(r.device->calls, "SetTechnique Diffuse"), c.quad) << label;
        EXPECT_EQ(Matching(r.device->calls, "DrawIndexed").size(), c.quad ? 1u : 0u) << label;
        // Present is the last call in every case, whether the view was copied or drawn as a quad.
        EXPECT_EQ(r.device->calls.back(), "Present") << label;
    }
}

TEST(RendererDevice, ClearFailuresShowTheirMessages)
{
    struct Case
    {
        bool fast;
        std::set<std::string> failing;
        Calls messages;
    };
    const Case cases[] = {
        {false, {"Clear"}, {"Error: Clearing failed..", "Error: Clearing failed2.."}},
        // Bars that cannot be cleared alone fall back on the whole back buffer.
        {true, {"Clear", "ClearRect"}, {"Error: Clearing failed..", "Error: Clearing failed2.."}},
        // The view copied onto the back buffer needs only its bars cleared.
        {true, {"Clear"}, {"Error: Clearing failed.."}},
    };
    for (const Case& c : cases)
    {
        RecordingRenderer r(1200, 800);
        r.renderer->UpdateClientSize();
        r.renderer->SetFastFrame(c.fast);
        // Assigned after UpdateClientSize, so only the frame's calls fail and not device creation.
        r.device->failing = c.failing;
        r.renderer->BuildBatches();
        r.renderer->RenderFrame();
        EXPECT_EQ(r.messages, c.messages) << (c.fast ? "fast, " : "plain, ") << c.failing.size();
    }
}

TEST_F(DrawBatchTest, EmptyClientAreaSkipsTheFrame)
{
    // A zero height does not reset the device, and nothing is sent to the device for the frame.
    r.clientHeight = 0;
    r.renderer->UpdateClientSize();
    r.renderer->BuildBatches();
    r.device->calls.clear();
    r.renderer->RenderFrame();
    EXPECT_TRUE(r.device->calls.empty());
}
} // namespace
