#include "tests/support/captured_picture.h"
#include "tests/support/game_run.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace
{
// A 1200 x 800 window has a 1200 x 675 view with bars of 62.5 rows above and below: world (x, y) is
// window pixel (x + 600, y + 400), y growing downward.
const std::string kSceneScript = R"(
qo_render_scene@ scene;
int frame = 0;
void initialise()
{
    set_fullscreen(false);
    @scene = qo_render_scene(2, 1);
    add_scene_to_renderer(scene);
}
void main()
{
    frame++;
    if (frame == 2)
        print("screen " + get_screen_width() + " " + get_screen_height() + "\n");
    if (frame == 20)
        print("script: drawn\n");
}
)";

const std::string kMainScript = kSceneScript + R"(
void draw()
{
    scene.draw_rectangle(0, 0, -600, -337.5, 600, 337.5, 0, 0xFF204060);
    scene.draw_rectangle(1, 0, -400, -300, -200, -100, 0, 0xFFFF0000);
    scene.draw_rectangle(1, 0, 200, 100, 400, 300, 0, 0xFF00FF00);
    scene.draw_gradient(1, 0, -100, 200, 100, 260, 0xFF000000, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF000000);
}
)";

struct Probe
{
    int x, y;
    uint32_t colour;
};

bool Near(uint32_t a, uint32_t b, int tolerance)
{
    for (int shift : {0, 8, 16})
    {
        const int d = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
        if (d > tolerance || d < -tolerance)
        {
            return false;
        }
    }
    return true;
}

// Behind a dark blue backdrop, 300 cells of a red box and a translucent dithered gradient: 600 changes
// of draw state, more batches than a frame holds. Cells run row by row, 20 to a row of 60 x 45 units.
const std::string kBusyScript = kSceneScript + R"(
void draw()
{
    scene.draw_rectangle(0, 0, -600, -337.5, 600, 337.5, 0, 0xFF204060);
    for (int i = 0; i < 300; i++)
    {
        float x = -600 + (i % 20) * 60;
        float y = -337.5 + (i / 20) * 45;
        scene.draw_rectangle(1, 0, x + 5, y + 5, x + 25, y + 40, 0, 0xFFFF0000);
        scene.draw_gradient_dithered(1, 0, x + 30, y + 5, x + 55, y + 40, 0x8000FF00, 0x8000FF00,
                                     0x8000FF00, 0x8000FF00);
    }
}
)";
} // namespace

TEST(GameRender, ScriptRectanglesShowAtTheirPlacesAndColours)
{
    Xvfb xvfb("1920x1080x24");
    ASSERT_TRUE(xvfb.ready()) << xvfb.error();
    GameFolder folder;
    ASSERT_TRUE(folder.CopyFromRepo("content/shaders"));
    folder.Write("content_src/scripts/source/main.cpp", kMainScript);
    GameRun game(folder, xvfb);
    const unsigned long window = game.FindWindow(20s);
    ASSERT_NE(window, 0u) << game.Output();

    const Probe probes[] = {
        {300, 200, 0xFF0000}, // red, above and left of the centre
        {900, 600, 0x00FF00}, // green, below and right
        {600, 400, 0x204060}, // background
        {20, 700, 0x204060},  // background near a corner
        {502, 630, 0x000000}, // gradient's left end
        {697, 630, 0xFFFFFF}, // gradient's right end
        {600, 20, 0x000000},  // bar above the view
        {600, 780, 0x000000}, // bar below
    };
    const auto shot = folder.root() / "shot.png";
    const auto raw = folder.root() / "shot.rgba";
    std::vector<uint32_t> pixels;
    auto at = [&pixels](int x, int y) { return pixels.at(size_t(y) * 1200 + size_t(x)); };
    std::string mismatch = "no capture";
    // The first frames may come before the window is mapped and placed: look until all probes agree.
    for (auto end = std::chrono::steady_clock::now() + 20s; std::chrono::steady_clock::now() < end;)
    {
        std::this_thread::sleep_for(300ms);
        if (!game.CaptureWindow(window, shot))
        {
            continue;
        }
        // Raw bytes r, g, b, a per pixel, rows top first.
        const ProcessResult converted =
            xvfb.Run({"convert", shot.string(), "-depth", "8", "RGBA:" + raw.string()});
        if (!converted.exited || converted.exitCode != 0)
        {
            continue;
        }
        const std::string bytes = TempDir::Read(raw);
        if (bytes.size() != size_t(1200) * 800 * 4)
        {
            mismatch = "capture of " + std::to_string(bytes.size()) + " bytes";
            continue;
        }
        pixels.resize(size_t(1200) * 800);
        for (size_t i = 0; i < pixels.size(); ++i)
        {
            const auto* b = reinterpret_cast<const unsigned char*>(bytes.data() + i * 4);
            pixels[i] = uint32_t(b[0]) << 16 | uint32_t(b[1]) << 8 | uint32_t(b[2]);
        }
        mismatch.clear();
        for (const Probe& p : probes)
        {
            const uint32_t got = at(p.x, p.y);
            if (!Near(got, p.colour, 5))
            {
                char text[96];
                std::snprintf(text, sizeof text, "(%d, %d) is %06X, not %06X; ", p.x, p.y, got & 0xFFFFFF,
                              p.colour);
                mismatch += text;
            }
        }
        if (mismatch.empty())
        {
            break;
        }
    }
    EXPECT_EQ(mismatch, "") << game.Output();
    // Edges land on whole pixels: the red box covers columns 200 to 399.
    if (mismatch.empty())
    {
        EXPECT_TRUE(Near(at(200, 200), 0xFF0000, 3));
        EXPECT_TRUE(Near(at(399, 200), 0xFF0000, 3));
        EXPECT_TRUE(Near(at(199, 200), 0x204060, 3));
        EXPECT_TRUE(Near(at(400, 200), 0x204060, 3));
    }
    const ProcessResult result = game.Stop();
    EXPECT_TRUE(result.exited) << result.output;
    EXPECT_NE(result.output.find("screen 1200 675\n"), std::string::npos) << result.output;
}

TEST(GameRender, AFrameOfTooManyBatchesStillReachesTheWindow)
{
    Xvfb xvfb("1920x1080x24");
    ASSERT_TRUE(xvfb.ready()) << xvfb.error();
    GameFolder folder;
    ASSERT_TRUE(folder.CopyFromRepo("content/shaders"));
    folder.Write("content_src/scripts/source/main.cpp", kBusyScript);
    GameRun game(folder, xvfb);
    ASSERT_TRUE(game.process().WaitForOutput("script: drawn\n", 60s)) << game.Output();
    const unsigned long window = game.FindWindow();
    ASSERT_NE(window, 0ul) << game.Output();
    const auto shot = folder.root() / "shot.png";
    ASSERT_TRUE(game.CaptureWindow(window, shot)) << game.Output();
    const ProcessResult result = game.Stop();

    CapturedPicture picture;
    ASSERT_TRUE(ReadCapture(shot, picture));
    ASSERT_EQ(picture.width, 1200u);
    ASSERT_EQ(picture.height, 800u);
    // Window pixel = world + (600, 400). The first cells fit in the batches and show; the last ones are
    // cut, leaving the backdrop.
    const Probe probes[] = {
        {600, 400, 0x204060},  // backdrop between cells
        {15, 85, 0xFF0000},    // box of cell 0
        {195, 175, 0xFF0000},  // box of cell 43
        {1155, 715, 0x204060}, // where cell 299's box would be
        {600, 20, 0x000000},   // bar above the view
    };
    for (const Probe& p : probes)
    {
        const uint32_t got = picture.At(uint32_t(p.x), uint32_t(p.y)) & 0xFFFFFF;
        EXPECT_TRUE(Near(got, p.colour, 5)) << p.x << ", " << p.y << ": " << std::hex << got;
    }
    const std::string line = "Too many batches in a frame, the rest of the scene is not drawn\n";
    const size_t first = result.output.find(line);
    EXPECT_NE(first, std::string::npos) << result.output;
    EXPECT_EQ(result.output.find(line, first + 1), std::string::npos) << "logged once for the run";
}
