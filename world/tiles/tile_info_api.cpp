/*
 * Exposes tile_info to scripts as a plain value type and binds its accessors. The get_ and set_
 * declarations marked property read as fields in scripts, so a script can read a tile's solidity,
 * angle, offset, sprite fields and edge priority, and change its sprite fields.
 */
#include "world/tiles/tile_info_api.h"

#include "core/pod_type_registration.h"
#include "core/registration_check.h"
#include "core/script_binding.h"
#include "world/tiles/tile_info.h"

using namespace AngelScript;

void RegisterTileInfoType(asIScriptEngine* engine)
{
    const char* type = "tile_info";
    // The ALLINTS flag promises AngelScript that tile_info holds only integers, which it relies on
    // to return the value in registers, so any new member must stay an integer and keep the size
    // at 16.
    RegisterPodType<tile_info>(engine, type, asOBJ_APP_CLASS_ALLINTS);
    const ScriptMethod methods[] = {
        {"bool is_solid()", asMETHOD(tile_info, is_solid)},
        {"int32 get_angle() property", asMETHOD(tile_info, get_angle)},
        {"int32 get_offset() property", asMETHOD(tile_info, get_offset)},
        {"uint8 get_sprite_set() property", asMETHOD(tile_info, get_sprite_set)},
        {"uint8 get_sprite_tile() property", asMETHOD(tile_info, get_sprite_tile)},
        {"uint8 get_sprite_palette() property", asMETHOD(tile_info, get_sprite_palette)},
        {"uint16 get_sprite_data() property", asMETHOD(tile_info, get_sprite_data)},
        {"bool get_edge_priority() property", asMETHOD(tile_info, get_edge_priority)},
        {"void set_sprite_set(uint8) property", asMETHOD(tile_info, set_sprite_set)},
        {"void set_sprite_tile(uint8) property", asMETHOD(tile_info, set_sprite_tile)},
        {"void set_sprite_palette(uint8) property", asMETHOD(tile_info, set_sprite_palette)},
    };
    RegisterMethods(engine, type, methods);
}
