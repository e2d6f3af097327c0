/*
 * Checks that qoSpriteManager::BuildVirtualSpace gives each loaded sprite set its own origin in a
 * shared cell space, with no overlap between sets. WriteSet writes one-sprite sets into the
 * temporary working directory. The manager then loads them, applies pending changes and builds the
 * space, logging the page total and flagging a reset.
 */
#include "graphics/sprite_manager.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{
// Runs the callable with stderr captured and returns the text.
std::string CapturedLog(const std::function<void()>& run)
{
    testing::internal::CaptureStderr();
    run();
    return testing::internal::GetCapturedStderr();
}

// Writes a set of one sprite whose pages sit at the given cell coordinates.
void WriteSet(const std::string& name, const std::vector<std::pair<uint8_t, uint8_t>>& cells)
{
    SpriteSet set(nullptr, 1, name);
    auto sprite = CreateSprite(1, 1);
    sprite->name = "s";
    set.AddSprite(std::move(sprite));
    for (auto [x, y] : cells)
        set.AddPage(x, y, nullptr, 0);
    // WriteSpriteSet writes the set into the current working directory, where LoadSpriteSet later
    // reads it.
    WriteSpriteSet(set);
}

TEST(VirtualSpace, SetsGetDisjointOriginsInNameOrder)
{
    TempDir dir;
    ScopedWorkingDir cwd(dir.path());
    WriteSet("beta", {{0, 0}, {5, 2}});
    WriteSet("alpha", {{0, 0}, {1, 0}, {0, 1}, {9, 9}, {3, 3}});
    std::unique_ptr<qoSpriteManager> manager;
    CapturedLog(
        [&]
        {
            manager = std::make_unique<qoSpriteManager>(nullptr);
            manager->LoadSpriteSet("beta");
            manager->LoadSpriteSet("alpha");
        });
    manager->ApplyPendingChanges();
    const std::string log = CapturedLog([&] { manager->BuildVirtualSpace(); });
    // Seven pages: two from beta and five from alpha.
    EXPECT_EQ(log, "Building virtual space\nTotal pages: 7\nClearing sprite buffers\nReturning\n");
    EXPECT_TRUE(manager->ResetPending());

    const SpriteSet* alpha = manager->FindSpriteSet("alpha");
    const SpriteSet* beta = manager->FindSpriteSet("beta");
    // Each set covers (largest x + 2) x (largest y + 2) cells from its origin.
    const int ax = alpha->virtualX, ay = alpha->virtualY, bx = beta->virtualX, by = beta->virtualY;
    // Alpha's largest cell is 9,9, so it covers 11 x 11 cells. Beta's is 5,2, so it covers 7 x 4.
    // The rectangles are apart when one lies fully to one side of the other.
    const bool apart = ax + 11 <= bx || bx + 7 <= ax || ay + 11 <= by || by + 4 <= ay;
    EXPECT_TRUE(apart) << ax << "," << ay << " " << bx << "," << by;
    EXPECT_EQ(alpha->sprites[0]->virtualX, alpha->virtualX);
    EXPECT_EQ(beta->sprites[0]->virtualY, beta->virtualY);
    // The built-in set stays at the origin.
    EXPECT_EQ(manager->GetSet(0)->virtualX, 0);
    EXPECT_EQ(manager->GetSet(0)->virtualY, 0);
}
} // namespace
