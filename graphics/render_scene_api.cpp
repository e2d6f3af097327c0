/*
 * Exposes render scenes and some renderer services to AngelScript. RegisterRenderSceneApi
 * registers qo_render_scene as a reference-counted type with a factory and its drawing methods,
 * then global functions that forward to g_renderer or its sprite manager. Each forwarder checks
 * g_renderer first, so calls made without a renderer do nothing, return 0 or yield a null handle.
 * Screenshot loading joins a level folder with a name from the script and refuses names that
 * IsSafeFileName rejects.
 */
#include "graphics/render_scene_api.h"

#include "core/debug_stream.h"
#include "core/level_location.h"
#include "core/path_safety.h"
#include "core/script_binding.h"
#include "graphics/render_scene.h"
#include "graphics/renderer.h"
#include "graphics/screenshot.h"
#include "graphics/sprite_manager.h"
#include "script/engine_api.h"
#include "script/engine_globals.h"

#include <string>

using namespace AngelScript;

namespace
{
qo_render_scene* SceneFactory(uint32_t layers, uint32_t subLayers)
{
    // Without a renderer the script gets a null handle; otherwise the new scene starts with its
    // single reference, which goes to the script.
    if (g_renderer == nullptr)
    {
        return nullptr;
    }
    return new qo_render_scene(g_renderer, g_renderer->SpriteManager(), layers, subLayers);
}

void AddSceneToRenderer(qo_render_scene* scene)
{
    // A handle argument reaches a registered function with a reference owned by the callee, so it
    // is released on every path past this null check, whether or not a renderer took the scene.
    if (scene == nullptr)
    {
        return;
    }
    if (g_renderer != nullptr)
    {
        g_renderer->AddScene(scene);
    }
    scene->Release();
}

int GetScreenWidth()
{
    // These properties read 0 while no renderer exists.
    return g_renderer != nullptr ? int(g_renderer->ViewWidth()) : 0;
}
int GetScreenHeight()
{
    return g_renderer != nullptr ? int(g_renderer->ViewHeight()) : 0;
}

void SetBackgroundColour(uint32_t colour)
{
    if (g_renderer != nullptr)
    {
        g_renderer->SetBackgroundColour(colour);
    }
}

void SaveScreenshot()
{
    if (g_renderer != nullptr)
    {
        g_renderer->RequestScreenshot();
    }
}

// Shared lookup for the sprite-manager functions below; it gives null without a renderer.
qoSpriteManager* Sprites()
{
    return g_renderer != nullptr ? g_renderer->SpriteManager() : nullptr;
}

void LoadScreenshotFrom(const std::string& folder, const std::string& name, uint32_t slot)
{
    qoSpriteManager* sprites = Sprites();
    if (sprites == nullptr)
    {
        return;
    }
    // Built before the name check so that a refused name still appears in the log.
    const std::string path = folder + name;
    // A name from a script may only name a file inside the folder.
    if (!IsSafeFileName(name))
    {
        // A refused name clears the screenshot slot with a null picture of size 0 and logs a
        // failure instead of opening anything.
        sprites->SetScreenshot(nullptr, 0, slot);
        debugStream << "Load screenshot: Failed to open file " << path << "\n";
        return;
    }
    LoadScreenshotFile(*sprites, path, slot);
}

// The four loaders differ only in the level folder they read from.
void LoadScreenshotMain(const std::string& name, uint32_t slot)
{
    LoadScreenshotFrom(LevelFolder(LevelLocation::Game), name, slot);
}
void LoadScreenshotDlc(const std::string& name, uint32_t slot)
{
    LoadScreenshotFrom(LevelFolder(LevelLocation::Extra), name, slot);
}
void LoadScreenshotDownload(const std::string& name, uint32_t slot)
{
    LoadScreenshotFrom(LevelFolder(LevelLocation::Downloaded), name, slot);
}
void LoadScreenshotUser(const std::string& name, uint32_t slot)
{
    LoadScreenshotFrom(LevelFolder(LevelLocation::User), name, slot);
}

void SetSpriteBufferScale(const std::string& name, uint32_t scale)
{
    if (qoSpriteManager* sprites = Sprites())
    {
        sprites->SetSpriteBufferScale(name, scale);
    }
}

void CreateSpriteBuffer(const std::string& name, uint32_t width, uint32_t height, uint32_t)
{
    if (qoSpriteManager* sprites = Sprites())
    {
        sprites->CreateSpriteBuffer(name, width, height);
    }
}
} // namespace

void RegisterRenderSceneApi(asIScriptEngine* engine)
{
    const char* type = "qo_render_scene";
    // A reference type of size 0: scripts get instances only from the factory and hold them
    // through handles.
    CheckRegistration(engine->RegisterObjectType(type, 0, asOBJ_REF), type);
    RegisterBehaviours(
        engine, type,
        {{asBEHAVE_FACTORY, "qo_render_scene@ f(uint, uint)", asFUNCTION(SceneFactory), asCALL_CDECL}});
    RegisterRefCounting<qo_render_scene>(engine, type);

    // asMETHODPR picks the two-argument overload of UpdateGlassTexture; the overload that takes a
    // box is not in this list.
    const ScriptMethod methods[] = {
        {"void draw_rectangle(uint, uint, float, float, float, float, float, uint)",
         asMETHOD(qo_render_scene, DrawRectangle)},
        {"void draw_line(uint, uint, float, float, float, float, float, uint)",
         asMETHOD(qo_render_scene, DrawLine)},
        {"void draw_gradient(uint, uint, float, float, float, float, uint, uint, uint, uint)",
         asMETHOD(qo_render_scene, DrawGradient)},
        {"void draw_gradient_dithered(uint, uint, float, float, float, float, uint, uint, uint, uint)",
         asMETHOD(qo_render_scene, DrawGradientDithered)},
        {"void draw_rectangle_glass(uint, uint, float, float, float, float, float, uint)",
         asMETHOD(qo_render_scene, DrawRectangleGlass)},
        {"void update_glass_texture(uint, uint)",
         asMETHODPR(qo_render_scene, UpdateGlassTexture, (uint32_t, uint32_t), void)},
        {"void begin_trail(uint, uint)", asMETHOD(qo_render_scene, BeginTrail)},
        {"void end_trail()", asMETHOD(qo_render_scene, EndTrail)},
    };
    RegisterMethods(engine, type, methods);

    // Functions marked property are accessors: get_screen_width and get_screen_height read as
    // screen_width and screen_height, and set_background_colour makes background_colour a property
    // with only a setter registered.
    const ScriptFunction functions[] = {
        {"void add_scene_to_renderer(qo_render_scene@)", asFUNCTION(AddSceneToRenderer)},
        {"int get_screen_width() property", asFUNCTION(GetScreenWidth)},
        {"int get_screen_height() property", asFUNCTION(GetScreenHeight)},
        {"void set_background_colour(uint) property", asFUNCTION(SetBackgroundColour)},
        {"void save_screenshot()", asFUNCTION(SaveScreenshot)},
        {"void load_screenshot_main(const string &in, uint)", asFUNCTION(LoadScreenshotMain)},
        {"void load_screenshot_download(const string &in, uint)", asFUNCTION(LoadScreenshotDownload)},
        {"void load_screenshot_dlc(const string &in, uint)", asFUNCTION(LoadScreenshotDlc)},
        {"void load_screenshot_user(const string &in, uint)", asFUNCTION(LoadScreenshotUser)},
        {"void set_sprite_buffer_scale(const string &in, uint)", asFUNCTION(SetSpriteBufferScale)},
        {"void create_sprite_buffer(const string &in, uint, uint, uint)", asFUNCTION(CreateSpriteBuffer)},
    };
    RegisterGlobalFunctions(engine, functions);
}
