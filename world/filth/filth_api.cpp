/*
 * Exposes tile filth to scripts: tile_filth as a value type with four side getters, plus get, set
 * and project methods on qo_scene. Each wrapper takes the scene pointer first, to match
 * asCALL_CDECL_OBJFIRST. Each one repacks the script's flat argument list into the side lists and
 * the parameter struct that the filth rules and projection code take. ProjectAll forwards to
 * ProjectFlagged with every side flag set.
 */
#include "world/filth/filth_api.h"

#include "core/pod_type_registration.h"
#include "core/registration_check.h"
#include "core/script_binding.h"
#include "world/filth/filth_projection.h"
#include "world/filth/filth_rules.h"
#include "world/filth/tile_filth.h"
#include "world/scene/scene.h"
#include "world/segments/grid_maths.h"

using namespace AngelScript;

namespace
{
tile_filth GetTileFilth(qo_scene* scene, int32_t x, int32_t y)
{
    // Default-constructed, so a missing segment manager or an unloaded segment yields the default
    // filth rather than an error.
    tile_filth filth;
    if (SegmentManager* segments = scene->Segments())
    {
        if (const SegmentData* segment = segments->FindLayerData(x, y, kMainLayer))
        {
            // Only the main layer is searched, and the world tile is reduced with PositiveMod
            // against kSegmentTiles to index the segment's own tiles.
            filth.entry = segment->Filth(PositiveMod(x, kSegmentTiles), PositiveMod(y, kSegmentTiles));
        }
    }
    return filth;
}

uint32_t SetSides(qo_scene* scene, int32_t x, int32_t y, bool overwrite, bool allowChange, uint8_t top,
                  uint8_t bottom, uint8_t left, uint8_t right)
{
    // The four values go to the sides in the order top, bottom, left, right.
    return SetTileFilth(*scene, x, y, {top, bottom, left, right}, overwrite, allowChange);
}

uint32_t SetFlagged(qo_scene* scene, int32_t x, int32_t y, uint8_t value, bool overwrite, bool allowChange,
                    bool top, bool bottom, bool left, bool right)
{
    // Takes one value with four side flags, rather than a separate value for each side as SetSides
    // does.
    return SetTileFilthFlagged(*scene, x, y, value, overwrite, allowChange, {top, bottom, left, right});
}

uint32_t ProjectFlagged(qo_scene* scene, float x, float y, float width, float height, uint8_t value,
                        float angle, float distance, float cone, bool overwrite, bool allowChange, bool top,
                        bool bottom, bool left, bool right)
{
    // The braced list is positional, so its order must match the member order of the struct that
    // ProjectTileFilth takes; a reordered member would silently receive the wrong argument.
    return ProjectTileFilth(*scene, {x,
                                     y,
                                     width,
                                     height,
                                     value,
                                     angle,
                                     distance,
                                     cone,
                                     overwrite,
                                     allowChange,
                                     {top, bottom, left, right}});
}

uint32_t ProjectAll(qo_scene* scene, float x, float y, float width, float height, uint8_t value, float angle,
                    float distance, float cone, bool overwrite, bool allowChange)
{
    // All four sides are flagged, so the short script overload covers every side.
    return ProjectFlagged(scene, x, y, width, height, value, angle, distance, cone, overwrite, allowChange,
                          true, true, true, true);
}
} // namespace

void RegisterFilthApi(asIScriptEngine* engine)
{
    const char* type = "tile_filth";
    // asOBJ_APP_CLASS_ALLINTS tells AngelScript how a tile_filth travels by value, which matters
    // when get_tile_filth returns one.
    RegisterPodType<tile_filth>(engine, type, asOBJ_APP_CLASS_ALLINTS);
    RegisterMethods(engine, type,
                    {
                        {"uint8 get_top() property", asMETHOD(tile_filth, get_top)},
                        {"uint8 get_bottom() property", asMETHOD(tile_filth, get_bottom)},
                        {"uint8 get_left() property", asMETHOD(tile_filth, get_left)},
                        {"uint8 get_right() property", asMETHOD(tile_filth, get_right)},
                    });
    // The two set_tile_filth overloads differ only in their parameter lists: two bools then four
    // uint8 sides, or one uint8 value then two bools and four side flags.
    const ScriptMethod sceneMethods[] = {
        {"tile_filth get_tile_filth(int, int)", asFUNCTION(GetTileFilth), asCALL_CDECL_OBJFIRST},
        {"uint set_tile_filth(int, int, bool, bool, uint8, uint8, uint8, uint8)", asFUNCTION(SetSides),
         asCALL_CDECL_OBJFIRST},
        {"uint set_tile_filth(int, int, uint8, bool, bool, bool, bool, bool, bool)", asFUNCTION(SetFlagged),
         asCALL_CDECL_OBJFIRST},
        {"uint project_tile_filth(float, float, float, float, uint8, float, float, float, bool, bool)",
         asFUNCTION(ProjectAll), asCALL_CDECL_OBJFIRST},
        {"uint project_tile_filth(float, float, float, float, uint8, float, float, float, bool, bool, bool, "
         "bool, "
         "bool, bool)",
         asFUNCTION(ProjectFlagged), asCALL_CDECL_OBJFIRST},
    };
    // qo_scene must already be registered, since AngelScript cannot add methods to a type it does
    // not know.
    RegisterMethods(engine, "qo_scene", sceneMethods);
}
