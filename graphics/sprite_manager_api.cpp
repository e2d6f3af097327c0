/*
 * Exposes two global script functions that act on the current sprite manager: one builds the
 * virtual texture space and one unloads a sprite set by name. The manager is looked up again on
 * every call, so each function quietly does nothing while no manager can be found.
 */
#include "graphics/sprite_manager_api.h"

#include "core/script_binding.h"
#include "graphics/renderer.h"
#include "graphics/sprite_manager.h"
#include "script/engine_api.h"
#include "script/engine_globals.h"

#include <string>

using namespace AngelScript;

namespace
{
// The global manager wins over the renderer's; null only when both are missing.
qoSpriteManager* Sprites()
{
    if (g_sprite_manager != nullptr)
        return g_sprite_manager;
    return g_renderer != nullptr ? g_renderer->SpriteManager() : nullptr;
}

void BuildVirtualTextureSpace()
{
    if (qoSpriteManager* sprites = Sprites())
        sprites->BuildVirtualSpace();
}

void UnloadSpriteSet(const std::string& name)
{
    if (qoSpriteManager* sprites = Sprites())
        sprites->UnloadSpriteSet(name);
}
} // namespace

void RegisterSpriteSetFunctions(asIScriptEngine* engine)
{
    RegisterGlobalFunctions(engine,
                            {
                                {"void build_virtual_texture_space()", asFUNCTION(BuildVirtualTextureSpace)},
                                {"void unload_sprite_set(const string &in)", asFUNCTION(UnloadSpriteSet)},
                            });
}
