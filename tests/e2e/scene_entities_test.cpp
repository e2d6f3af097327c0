#include "tests/support/game_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace std::chrono_literals;

namespace
{
// Two wolves stream with their segment: the camera walks away far enough that the segment is written
// back (its entities leave the scene), then walks back, and the wolves are built again from their records.
// One of the wolves is killed on the way, so only the other
// comes back.
constexpr const char* kEntityScript = R"(qo_scene@ level;
int frame = 0;
int built = 0;

class enemy_wolf : entity_base
{
	qo_entity@ self;
	int spare;
	float x;
	float y;
	float rotation;
	int layer;
	int face;
	int face_v;
	bool flip;
	persist int life_max;
	persist string name;
	enemy_wolf() { built++; @self = qo_entity(this); self.set_stream_persist(true); }
}

enemy_wolf@ wolf(float x, float y, const string &in name)
{
	enemy_wolf w;
	w.x = x; w.y = y; w.life_max = 5; w.name = name; w.face = -1;
	level.add_entity_streaming(w.self, true);
	return w;
}

string describe(uint uid)
{
	enemy_wolf@ w = cast<enemy_wolf>(level.get_entity_by_uid(uid));
	if (w is null) return "none";
	return w.name + " " + w.x + " " + w.y + " " + w.face + " " + w.life_max;
}

void initialise()
{
	@level = qo_scene(21, 25, "no_such_level");
	level.update();
	wolf(100, 50, "grey");
	wolf(-300, 50, "black");
	level.process_pending();
	print("entities: start " + level.prepare_step() + " " + describe(11) + " / " + describe(12) + "\n");
}

void main()
{
	frame++;
	camera c = level.camera;
	if (frame <= 5)
		c.x = frame * 768 * 8;
	else if (frame <= 10)
		c.x = (10 - frame) * 768 * 8;
	level.set_camera(c);
	if (frame == 1)
	{
		enemy_wolf@ black = cast<enemy_wolf>(level.get_entity_by_uid(12));
		level.remove_entity(black.self);
	}
	level.update();
	level.process_pending();
	if (frame == 5)
		print("entities: away " + level.prepare_all() + " " + describe(11) + "\n");
	if (frame == 11)
	{
		print("entities: back " + level.prepare_step() + " " + describe(11) + " / " + describe(12) + " built " + built + "\n");
		exit_game();
	}
}

void draw()
{
}
)";

void ExpectTheRun(const ProcessResult& result)
{
    ASSERT_TRUE(result.exited) << result.output;
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_NE(result.output.find("entities: start 2 grey 100 50 -1 5 / black -300 50 -1 5\n"),
              std::string::npos)
        << result.output;
    EXPECT_NE(result.output.find("entities: away 0 none\n"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("entities: back 1 grey 100 50 -1 5 / none built 3\n"), std::string::npos)
        << result.output;
    EXPECT_EQ(result.output.find("ERROR"), std::string::npos) << result.output;
}
} // namespace

TEST(SceneEntities, EntitiesLeaveWithTheirSegmentAndComeBackFromTheirRecords)
{
    Xvfb xvfb("1280x800x24");
    ASSERT_TRUE(xvfb.ready()) << xvfb.error();
    GameFolder folder;
    folder.CopyFromRepo("content/shaders");
    folder.Write("content_src/scripts/source/main.cpp", kEntityScript);
    {
        GameRun run(folder, xvfb, {"XDG_DATA_HOME=" + (folder.root() / "data").string()});
        ExpectTheRun(run.Wait(60s));
    }
    // The same from the cached bytecode, whose persisted-member names the records need.
    std::filesystem::remove_all(folder.root() / "content_src");
    GameRun run(folder, xvfb, {"XDG_DATA_HOME=" + (folder.root() / "data").string()});
    ExpectTheRun(run.Wait(60s));
}
