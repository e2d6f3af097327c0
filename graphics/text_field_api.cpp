/*
 * Exposes text fields and font builders to AngelScript as reference types. Scripts make them only
 * through the factories here, which both draw on ScriptFontLibrary, so a field and a built font
 * work on one library; the font builder also gets the default sprite manager. RegisterTextApi is
 * the only way in and registers the field type first.
 */
#include "graphics/text_field_api.h"

#include "core/script_binding.h"
#include "graphics/entity_sprites.h"
#include "graphics/font_builder.h"
#include "graphics/renderer.h"
#include "graphics/text_field.h"
#include "script/engine_api.h"
#include "script/engine_globals.h"

#include <string>

using namespace AngelScript;

namespace
{
// Passes on whatever ScriptFontLibrary returns, null included when neither the global library nor
// a renderer exists.
qo_text_field* TextFieldFactory()
{
    return qo_text_field::Create(ScriptFontLibrary());
}

qoFontBuilder* FontBuilderFactory()
{
    return new qoFontBuilder(qo_entity_sprites::DefaultManager(), ScriptFontLibrary());
}

void RegisterTextField(asIScriptEngine* engine)
{
    const char* type = "qo_text_field";
    // Size 0 with asOBJ_REF: the engine never allocates these itself, so every script instance
    // comes from the factory below and lives by its reference count.
    CheckRegistration(engine->RegisterObjectType(type, 0, asOBJ_REF), type);
    RegisterBehaviours(
        engine, type, {{asBEHAVE_FACTORY, "qo_text_field@ f()", asFUNCTION(TextFieldFactory), asCALL_CDECL}});
    RegisterRefCounting<qo_text_field>(engine, type);
    // Entries marked property become script properties, so field.width = 300 calls SetWidth;
    // colour and both aligns have only setters, so scripts can write them but not read them. The
    // two draw overloads differ by argument count: five arguments reach Draw, eight reach
    // DrawScaled.
    const ScriptMethod methods[] = {
        {"void set_text(const string &in) property", asMETHOD(qo_text_field, SetText)},
        {"string get_text() property", asMETHOD(qo_text_field, GetText)},
        {"void set_font(const string &in, uint)", asMETHOD(qo_text_field, SetFont)},
        {"void set_colour(uint) property", asMETHOD(qo_text_field, SetColour)},
        {"void set_width(uint) property", asMETHOD(qo_text_field, SetWidth)},
        {"void set_align(uint) property", asMETHOD(qo_text_field, SetAlign)},
        {"void set_align_v(uint) property", asMETHOD(qo_text_field, SetAlignV)},
        {"uint get_width() property", asMETHOD(qo_text_field, GetWidth)},
        {"uint get_text_width() property", asMETHOD(qo_text_field, GetTextWidth)},
        {"uint get_text_height() property", asMETHOD(qo_text_field, GetTextHeight)},
        {"void draw(qo_render_scene@, uint, uint, float, float)", asMETHOD(qo_text_field, Draw)},
        {"void draw(qo_render_scene@, uint, uint, float, float, float, float, float)",
         asMETHOD(qo_text_field, DrawScaled)},
        {"void draw_count(qo_render_scene@, uint, uint, float, float, uint)",
         asMETHOD(qo_text_field, DrawCount)},
    };
    RegisterMethods(engine, type, methods);
}

void RegisterFontBuilder(asIScriptEngine* engine)
{
    const char* type = "qo_font_builder";
    CheckRegistration(engine->RegisterObjectType(type, 0, asOBJ_REF), type);
    RegisterBehaviours(
        engine, type,
        {{asBEHAVE_FACTORY, "qo_font_builder@ f()", asFUNCTION(FontBuilderFactory), asCALL_CDECL}});
    RegisterRefCounting<qoFontBuilder>(engine, type);
    RegisterMethods(
        engine, type,
        {
            {"void add_font(const string &in, const string &in, uint)", asMETHOD(qoFontBuilder, AddFont)},
            {"void build_font()", asMETHOD(qoFontBuilder, BuildFont)},
        });
}
} // namespace

qoFontLibrary* ScriptFontLibrary()
{
    if (g_font_library != nullptr)
        return g_font_library;
    return g_renderer != nullptr ? g_renderer->FontLibrary() : nullptr;
}

void RegisterTextApi(asIScriptEngine* engine)
{
    RegisterTextField(engine);
    RegisterFontBuilder(engine);
}
