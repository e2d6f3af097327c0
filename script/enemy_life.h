#pragma once

#include <string_view>

// The life value of a stored enemy kind (the entity type name after "enemy_"); 0 for a kind not in the
// table. Used for entities that are stored but not live.
int EnemyLifeOf(std::string_view kind);
