/*
 * Checks RenderTexture against the recording device behind RecordingRenderer: the device texture
 * size after a scale divisor, what happens when texture creation fails, and how UpdateRect uploads
 * a run of equal-sized cells side by side and refuses runs it cannot upload. Each test builds
 * textures on a renderer whose device already exists, and reads back uploaded pixels or device
 * call strings to check placement. Failures the texture reports only on stderr are caught with
 * CapturedLog.
 */
#include "graphics/render_texture.h"

#include "graphics/image.h"
#include "tests/graphics/renderer_fixture.h"

#include <gtest/gtest.h>

namespace
{
// Runs the callback with stderr redirected by googletest and returns everything written meanwhile,
// so tests can compare exact log text.
std::string CapturedLog(const std::function<void()>& run)
{
    testing::internal::CaptureStderr();
    run();
    return testing::internal::GetCapturedStderr();
}

class RenderTextureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The device has to exist before any RenderTexture::Create in these tests can reach it.
        r.renderer->UpdateClientSize();
        for (uint32_t i = 0; i < 3; ++i)
        {
            cells[i].Create(4, 2);
            for (uint32_t y = 0; y < 2; ++y)
            {
                for (uint32_t x = 0; x < 4; ++x)
                {
                    // Each pixel encodes its cell, row and column: for cell 0 at x 3, y 1 this is
                    // 0xFF000000 | 1 << 16 | 1 << 8 | 3 = 0xFF010103, which lets the readback
                    // checks tell where a pixel came from.
                    cells[i].SetPixel(x, y, 0xFF000000u | (i + 1) << 16 | y << 8 | x);
                }
            }
        }
    }

    RecordingRenderer r;
    qoImage cells[3];
};

TEST_F(RenderTextureTest, ScaleDivisorSetsTheDeviceTextureSize)
{
    RenderTexture texture(r.renderer.get(), 204, 102, 1, false, true);
    texture.Create();
    ASSERT_NE(texture.Texture(), nullptr);
    EXPECT_EQ(texture.Texture()->Width(), 204u);
    EXPECT_EQ(texture.Texture()->GetFormat(), gfx::Format::X8R8G8B8);
    // ApplyScale reports true only when the stored scale differs from the one already applied, so
    // calling it before any SetScale does nothing.
    EXPECT_FALSE(texture.ApplyScale());
    texture.SetScale(2);
    EXPECT_TRUE(texture.ApplyScale());
    // A divisor of 2 halves 204 x 102 to 102 x 51, and the texture is recreated at that size.
    EXPECT_EQ(texture.Texture()->Width(), 102u);
    EXPECT_EQ(texture.Texture()->Height(), 51u);
    EXPECT_EQ(texture.scaleApplied, 2u);
    EXPECT_FALSE(texture.ApplyScale());
    EXPECT_TRUE(r.device->CallsStartingWith("CreateTexture").back().ends_with(" 102 51 X8R8G8B8 dynamic"));
}

TEST_F(RenderTextureTest, CreationFailureIsOnlyLogged)
{
    RenderTexture texture(r.renderer.get(), 64, 64, 0, true);
    r.device->failing.insert("CreateTexture");
    EXPECT_EQ(CapturedLog([&] { texture.Create(); }), "Error creating texture.\n");
    EXPECT_EQ(texture.Texture(), nullptr);
    EXPECT_TRUE(r.messages.empty());
}

TEST_F(RenderTextureTest, UpdateRectPlacesEachCellInItsColumnAndSkipsGaps)
{
    RenderTexture texture(r.renderer.get(), 16, 4, 0, false, true);
    texture.Create();
    const qoImage* run[4] = {nullptr, &cells[0], nullptr, &cells[2]};
    // Cells are 4 wide, so entry k of the run lands at x = 4k on rows 2 and 3; null entries leave
    // their columns untouched.
    EXPECT_EQ(texture.UpdateRect(4, 2, 2, 4, run), 1);
    std::vector<uint32_t> pixels;
    ASSERT_TRUE(texture.Texture()->ReadBack(pixels));
    EXPECT_EQ(pixels[2 * 16 + 4], 0xFF010000u); // cell 1 at column 1, row 2
    EXPECT_EQ(pixels[3 * 16 + 7], 0xFF010103u);
    EXPECT_EQ(pixels[2 * 16 + 12], 0xFF030000u); // cell 3 at column 3
    EXPECT_EQ(pixels[2 * 16 + 8], 0u);           // column 2 skipped
    EXPECT_EQ(pixels[0], 0u);                    // rows above untouched
}

TEST_F(RenderTextureTest, UpdateRectRefusesWhatCannotBeUploaded)
{
    RenderTexture texture(r.renderer.get(), 16, 4, 0, false, true);
    const qoImage* run[2] = {&cells[0], &cells[1]};
    EXPECT_EQ(texture.UpdateRect(4, 2, 0, 2, run), -1); // no texture yet
    texture.Create();
    const qoImage* none[2] = {nullptr, nullptr};
    // A run with no cell at all, or no run, is refused like a missing texture.
    EXPECT_EQ(texture.UpdateRect(4, 2, 0, 2, none), -1);
    EXPECT_EQ(texture.UpdateRect(4, 2, 0, 2, nullptr), -1);
    qoImage empty;
    const qoImage* hollow[2] = {&cells[0], &empty};
    // A cell with no pixels is enough to refuse the whole run.
    EXPECT_EQ(texture.UpdateRect(4, 2, 0, 2, hollow), -1);
    // A cell smaller than the run would be read past its end.
    EXPECT_EQ(texture.UpdateRect(8, 2, 0, 2, run), -1);
    // A failed device upload is both refused and logged with its rectangle.
    r.device->failing.insert("Upload");
    EXPECT_EQ(CapturedLog([&] { EXPECT_EQ(texture.UpdateRect(4, 2, 1, 2, run), -1); }),
              "UpdateRect failed!\n [ 1, 0, 3, 8 ]\n");
}
} // namespace
