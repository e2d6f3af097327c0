/*
 * Exposes the scene's drawing and binding calls to AngelScript as methods of qo_scene. Each
 * wrapper takes the scene pointer first, as asCALL_CDECL_OBJFIRST has the engine pass the object
 * as the first argument, and forwards to the scene's SceneDrawing. The table pairs each script
 * declaration with its wrapper and is registered in one go.
 */
#include "world/drawing/scene_drawing_api.h"

#include "core/registration_check.h"
#include "core/script_binding.h"
#include "world/drawing/scene_drawing.h"
#include "world/scene/scene.h"

#include <string>

using namespace AngelScript;

namespace
{
void DrawStars(qo_scene* scene, uint32_t layer, uint32_t subLayer)
{
    scene->Drawing().DrawStars(layer, subLayer);
}
void DrawTiles(qo_scene* scene, uint32_t first, uint32_t last, bool showMissing)
{
    scene->Drawing().DrawTiles(first, last, showMissing);
}
void DrawProps(qo_scene* scene, float seconds)
{
    scene->Drawing().DrawProps(seconds);
}
void DrawBackdropProps(qo_scene* scene)
{
    scene->Drawing().DrawBackdropProps();
}
void SetStarSprite(qo_scene* scene, const std::string& setName, const std::string& spriteName)
{
    scene->Drawing().SetStarSprite(setName, spriteName);
}
void SetPropSetIndex(qo_scene* scene, const std::string& name, uint32_t index)
{
    scene->Drawing().SetPropSetIndex(name, index);
}
void SetPropGroupIndex(qo_scene* scene, const std::string& name, uint32_t index)
{
    scene->Drawing().SetPropGroupIndex(name, index);
}
void SetTilesetIndex(qo_scene* scene, const std::string& name, uint32_t index)
{
    scene->Drawing().SetTilesetIndex(name, index);
}
void SetFilthIndex(qo_scene* scene, const std::string& name, uint32_t index)
{
    scene->Drawing().SetFilthIndex(name, index);
}
void SetSpriteBuffer(qo_scene* scene, const std::string& name)
{
    scene->Drawing().SetSpriteBuffer(name);
}
void SetSpriteBufferProps(qo_scene* scene, const std::string& name)
{
    scene->Drawing().SetSpriteBufferProps(name);
}
} // namespace

void RegisterSceneDrawingApi(asIScriptEngine* engine)
{
    // Script uint matches the uint32_t parameters, and string parameters come in as const
    // references; the snake_case names are the ones scripts call.
    const ScriptMethod methods[] = {
        {"void draw_stars(uint, uint)", asFUNCTION(DrawStars), asCALL_CDECL_OBJFIRST},
        {"void draw_tiles(uint, uint, bool)", asFUNCTION(DrawTiles), asCALL_CDECL_OBJFIRST},
        {"void draw_props(float)", asFUNCTION(DrawProps), asCALL_CDECL_OBJFIRST},
        {"void draw_backdrop_props()", asFUNCTION(DrawBackdropProps), asCALL_CDECL_OBJFIRST},
        {"void set_star_sprite(const string &in, const string &in)", asFUNCTION(SetStarSprite),
         asCALL_CDECL_OBJFIRST},
        {"void set_prop_set_index(const string &in, uint)", asFUNCTION(SetPropSetIndex),
         asCALL_CDECL_OBJFIRST},
        {"void set_prop_group_index(const string &in, uint)", asFUNCTION(SetPropGroupIndex),
         asCALL_CDECL_OBJFIRST},
        {"void set_tileset_index(const string &in, uint)", asFUNCTION(SetTilesetIndex),
         asCALL_CDECL_OBJFIRST},
        {"void set_filth_index(const string &in, uint)", asFUNCTION(SetFilthIndex), asCALL_CDECL_OBJFIRST},
        {"void set_sprite_buffer(const string &in)", asFUNCTION(SetSpriteBuffer), asCALL_CDECL_OBJFIRST},
        {"void set_sprite_buffer_props(const string &in)", asFUNCTION(SetSpriteBufferProps),
         asCALL_CDECL_OBJFIRST},
    };
    // The declarations only bind when the qo_scene type is already registered with the engine.
    RegisterMethods(engine, "qo_scene", methods);
}
