#include "world/segments/level_stats_api.h"

#include "core/pod_type_registration.h"
#include "core/registration_check.h"
#include "world/segments/segment_manager.h"

#include <cstddef>

using namespace AngelScript;

void RegisterLevelStatsType(asIScriptEngine* engine)
{
    const char* type = "level_stats";
    RegisterPodType<level_stats>(engine, type, asOBJ_APP_CLASS_ALLINTS);
    struct Property
    {
        const char* declaration;
        size_t offset;
    };
    const Property properties[] = {
        {"int filth_count", offsetof(level_stats, filth_count)},
        {"int filth_count_total", offsetof(level_stats, filth_count_total)},
        {"int filth_blocks", offsetof(level_stats, filth_blocks)},
        {"int filth_blocks_total", offsetof(level_stats, filth_blocks_total)},
        {"int enemy_count", offsetof(level_stats, enemy_count)},
        {"int enemy_count_total", offsetof(level_stats, enemy_count_total)},
        {"int tile_edge_count", offsetof(level_stats, tile_edge_count)},
    };
    for (const Property& property : properties)
    {
        CheckRegistration(engine->RegisterObjectProperty(type, property.declaration, int(property.offset)),
                          property.declaration);
    }
}
