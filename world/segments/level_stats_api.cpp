/*
 * Exposes level_stats to scripts as a plain value type whose seven fields are reached in place
 * through their byte offsets.
 */
#include "world/segments/level_stats_api.h"

#include "core/pod_type_registration.h"
#include "core/registration_check.h"
#include "core/script_binding.h"
#include "world/segments/segment_manager.h"

#include <cstddef>

using namespace AngelScript;

void RegisterLevelStatsType(asIScriptEngine* engine)
{
    const char* type = "level_stats";
    // asOBJ_APP_CLASS_ALLINTS tells AngelScript the C++ type is a class holding only integers,
    // which it uses when passing the type by value to native functions.
    RegisterPodType<level_stats>(engine, type, asOBJ_APP_CLASS_ALLINTS);
    const ScriptProperty properties[] = {
        {"int filth_count", offsetof(level_stats, filth_count)},
        {"int filth_count_total", offsetof(level_stats, filth_count_total)},
        {"int filth_blocks", offsetof(level_stats, filth_blocks)},
        {"int filth_blocks_total", offsetof(level_stats, filth_blocks_total)},
        {"int enemy_count", offsetof(level_stats, enemy_count)},
        {"int enemy_count_total", offsetof(level_stats, enemy_count_total)},
        {"int tile_edge_count", offsetof(level_stats, tile_edge_count)},
    };
    RegisterProperties(engine, type, properties);
}
