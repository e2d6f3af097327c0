/*
 * Maps a stored enemy kind to its life value through a constant table sorted by name and searched
 * with std::lower_bound; a kind missing from the table yields 0.
 */
#include "script/enemy_life.h"

#include <algorithm>
#include <array>
#include <utility>

namespace
{
// Sorted by name for the binary search.
constexpr std::array<std::pair<std::string_view, int>, 30> kEnemyLife = {{
    {"bear", 9},
    {"book", 3},
    {"butler", 1},
    {"chest_scrolls", 9},
    {"chest_treasure", 9},
    {"critter", 3},
    {"flag", 5},
    {"gargoyle_big", 5},
    {"gargoyle_small", 3},
    {"hawk", 3},
    {"key", 1},
    {"knight", 9},
    {"maid", 1},
    {"porcupine", 1},
    {"scrolls", 1},
    {"slime_ball", 3},
    {"slime_barrel", 3},
    {"slime_beast", 9},
    {"spring_ball", 5},
    {"stoneboss", 12},
    {"stonebro", 3},
    {"trash_bag", 0},
    {"trash_ball", 3},
    {"trash_beast", 9},
    {"trash_can", 9},
    {"trash_tire", 3},
    {"treasure", 1},
    {"tutorial_hexagon", 1},
    {"tutorial_square", 1},
    {"wolf", 5},
}};
// The search depends on this order; is_sorted compares the pairs by name first, so an entry added
// out of place stops the build.
static_assert(std::is_sorted(kEnemyLife.begin(), kEnemyLife.end()), "the table must stay sorted");
} // namespace

int EnemyLifeOf(std::string_view kind)
{
    const auto found =
        std::lower_bound(kEnemyLife.begin(), kEnemyLife.end(), kind,
                         [](const auto& entry, std::string_view name) { return entry.first < name; });
    // lower_bound gives the first entry not below `kind`, which may be another name or the end, so
    // equality is still checked: "slime" lands on "slime_ball" and gives 0, and "wolf" gives 5.
    return found != kEnemyLife.end() && found->first == kind ? found->second : 0;
}
