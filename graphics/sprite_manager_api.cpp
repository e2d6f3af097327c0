#include "graphics/sprite_manager_api.h"

#include "graphics/renderer.h"
#include "graphics/sprite_manager.h"
#include "script/engine_api.h"
#include "script/engine_globals.h"

#include <string>

using namespace AngelScript;

namespace
{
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
    CheckRegistration(engine->RegisterGlobalFunction("void build_virtual_texture_space()",
                                                     asFUNCTION(BuildVirtualTextureSpace), asCALL_CDECL),
                      "build_virtual_texture_space");
    CheckRegistration(engine->RegisterGlobalFunction("void unload_sprite_set(const string &in)",
                                                     asFUNCTION(UnloadSpriteSet), asCALL_CDECL),
                      "unload_sprite_set");
}
