// The game's scripts make particle types and an emitter kind, save them to the data files, load them into
// a second engine and let its emitter spawn particles that show in the window.

#include "tests/e2e/sprite_frames.h"
#include "tests/support/captured_picture.h"
#include "tests/support/game_run.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace std::chrono_literals;

namespace
{
constexpr uint32_t kDotColour = 0xFF20C040;

constexpr const char* kScript = R"(
qo_render_scene@ scene;
qo_particle_engine@ particles;
int frame = 0;

void initialise()
{
    create_sprite_buffer("particles", 1020, 1020, 0);
    qo_sprite_builder@ builder = qo_sprite_builder("fx");
    builder.set_path("fx/");
    builder.add(0, 0, "dot");
    builder.build();
    build_virtual_texture_space();
    @scene = qo_render_scene(1, 1);
    add_scene_to_renderer(scene);

    qo_particle_engine@ editor = qo_particle_engine(scene, null, null, "particles");
    editor.add_sprite_set("fx");
    qo_particle_type@ dot = editor.add_particle_type();
    dot.add_sprite("dot");
    dot.frame_speed = 0;
    dot.frame_speed_add = 0;
    dot.scale = 1;
    dot.scale_add = 0;
    dot.flip_x = false;
    dot.flip_y = false;
    qo_global_emitter@ glow = editor.add_global_emitter("glow");
    glow.add_particle_type(dot);
    glow.set_density(0, 30);
    glow.set_speed(0, 0);
    glow.set_speed_add(0, 0);
    editor.save_particles();
    editor.save_emitters();

    @particles = qo_particle_engine(scene, null, null, "particles");
    particles.add_sprite_set("fx");
    particles.load_particles();
    particles.load_emitters();
    qo_global_emitter@ loaded = particles.get_global_emitter_name("glow");
    particles.add_emitter(0, 0, 600, 300, 0, 0, loaded.id);
    print("script: types " + particles.type_count + " globals " + particles.global_count + " entries "
          + loaded.get_emitter_count() + " sprite " + loaded.get_particle_type_at(0).get_sprite_name_at(0) + "\n");
}

void main()
{
    frame++;
    if (frame <= 10)
        particles.update(1.0f, vec2(0, 0), 2000.0f);
    if (frame == 30)
        print("script: drawn\n");
}

void draw()
{
    particles.draw(1.0f);
}
)";
} // namespace

TEST(Particles, ScriptsSaveLoadAndDrawParticles)
{
    Xvfb xvfb("1200x675x24");
    ASSERT_TRUE(xvfb.ready()) << xvfb.error();
    GameFolder folder;
    folder.CopyFromRepo("content/shaders");
    folder.Write("content_src/scripts/source/main.cpp", kScript);
    std::filesystem::create_directories(folder.root() / "content/data");
    ASSERT_TRUE(WriteSolidFrame(folder, "fx/dot0001.png", 8, 8, kDotColour));

    GameRun game(folder, xvfb);
    ASSERT_TRUE(game.process().WaitForOutput("script: drawn\n", 60s)) << game.Output();
    const unsigned long window = game.FindWindow();
    ASSERT_NE(window, 0ul) << game.Output();
    const std::filesystem::path shot = folder.root() / "shot.png";
    ASSERT_TRUE(game.CaptureWindow(window, shot)) << game.Output();
    game.Stop();

    // Type 0 and the new type; the emitter kind and the three sparks emitters every load adds.
    EXPECT_NE(game.Output().find("script: types 2 globals 4 entries 1 sprite dot\n"), std::string::npos)
        << game.Output();
    EXPECT_GT(std::filesystem::file_size(folder.root() / "content/data/particle_info"), 16u);
    EXPECT_GT(std::filesystem::file_size(folder.root() / "content/data/emitter_info"), 16u);

    CapturedPicture picture;
    ASSERT_TRUE(ReadCapture(shot, picture));
    // 30 x 600 x 300 x 10 / 30000 = 1800 dots of 8 x 8 over the emitter's area around the centre, many
    // overlapping: a good part of that area shows the dot's colour, and nothing far outside it does.
    int inside = 0, outside = 0;
    for (uint32_t y = 0; y < picture.height; ++y)
    {
        for (uint32_t x = 0; x < picture.width; ++x)
        {
            if ((picture.At(x, y) | 0xFF000000u) != kDotColour)
                continue;
            const int dx = int(x) - int(picture.width / 2);
            const int dy = int(y) - int(picture.height / 2);
            (std::abs(dx) <= 310 && std::abs(dy) <= 160 ? inside : outside)++;
        }
    }
    EXPECT_GT(inside, 20000) << game.Output();
    EXPECT_EQ(outside, 0);
}
