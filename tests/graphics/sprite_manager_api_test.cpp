/*
 * Checks the sprite-set script bindings. A set is written to disk in a temporary working directory
 * and loaded into a manager. The manager is published through g_sprite_manager. Compiled script
 * functions then build the virtual texture space and unload sets by name. The global must point at
 * the manager before any script runs, and it is cleared at the end.
 */
#include "graphics/sprite_manager_api.h"

#include "graphics/sprite_manager.h"
#include "script/engine_globals.h"
#include "tests/support/script_test_engine.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace
{
TEST(SpriteManagerApi, ScriptsBuildTheVirtualSpaceAndUnloadSets)
{
    TempDir dir;
    ScopedWorkingDir cwd(dir.path());
    {
        SpriteSet set(nullptr, 1, "level_tiles");
        auto sprite = CreateSprite(1, 0);
        sprite->name = "tile1";
        set.AddSprite(std::move(sprite));
        set.AddPage(2, 3, nullptr, 0);
        WriteSpriteSet(set);
    }
    // Loading logs to stderr, so the output is captured and dropped to keep it out of the test
    // log.
    testing::internal::CaptureStderr();
    qoSpriteManager manager(nullptr);
    manager.LoadSpriteSet("level_tiles");
    testing::internal::GetCapturedStderr();
    g_sprite_manager = &manager;

    ScriptTestEngine script(RegisterSpriteSetFunctions);
    ASSERT_TRUE(script.Compile("void build() { build_virtual_texture_space(); }\n"
                               "void unload(const string &in name) { unload_sprite_set(name); }\n"
                               "void test() { unload(\"level_tiles\"); unload(\"never_loaded\"); }\n"))
        << script.messages();
    testing::internal::CaptureStderr();
    EXPECT_EQ(script.Run("void build()"), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Building virtual space\nTotal pages: 1\nClearing sprite buffers\nReturning\n");
    // Unloading a name that was never loaded must not raise a script error. The loaded set leaves
    // the name lookup but stays in the id table, emptied.
    EXPECT_EQ(script.Run("void test()"), "");
    EXPECT_EQ(manager.FindSpriteSet("level_tiles"), nullptr);
    EXPECT_EQ(manager.GetSet(1)->SpriteCount(), 0u);
    g_sprite_manager = nullptr;
}
} // namespace
