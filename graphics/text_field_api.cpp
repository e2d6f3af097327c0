#include "graphics/text_field_api.h"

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
qo_text_field* TextFieldFactory()
{
    return qo_text_field::Create(ScriptFontLibrary());
}

qoFontBuilder* FontBuilderFactory()
{
    return new qoFontBuilder(qo_entity_sprites::DefaultManager(), ScriptFontLibrary());
}

struct Method
{
    const char* declaration;
    asSFuncPtr function;
};

void RegisterTextField(asIScriptEngine* engine)
{
    const char* type = "qo_text_field";
    CheckRegistration(engine->RegisterObjectType(type, 0, asOBJ_REF), type);
    CheckRegistration(engine->RegisterObjectBehaviour(type, asBEHAVE_FACTORY, "qo_text_field@ f()",
                                                      asFUNCTION(TextFieldFactory), asCALL_CDECL),
                      "qo_text_field factory");
    CheckRegistration(engine->RegisterObjectBehaviour(type, asBEHAVE_ADDREF, "void f()",
                                                      asMETHOD(qo_text_field, AddRef), asCALL_THISCALL),
                      "qo_text_field addref");
    CheckRegistration(engine->RegisterObjectBehaviour(type, asBEHAVE_RELEASE, "void f()",
                                                      asMETHOD(qo_text_field, Release), asCALL_THISCALL),
                      "qo_text_field release");
    const Method methods[] = {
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
    for (const Method& method : methods)
        CheckRegistration(
            engine->RegisterObjectMethod(type, method.declaration, method.function, asCALL_THISCALL),
            method.declaration);
}

void RegisterFontBuilder(asIScriptEngine* engine)
{
    const char* type = "qo_font_builder";
    CheckRegistration(engine->RegisterObjectType(type, 0, asOBJ_REF), type);
    CheckRegistration(engine->RegisterObjectBehaviour(type, asBEHAVE_FACTORY, "qo_font_builder@ f()",
                                                      asFUNCTION(FontBuilderFactory), asCALL_CDECL),
                      "qo_font_builder factory");
    CheckRegistration(engine->RegisterObjectBehaviour(type, asBEHAVE_ADDREF, "void f()",
                                                      asMETHOD(qoFontBuilder, AddRef), asCALL_THISCALL),
                      "qo_font_builder addref");
    CheckRegistration(engine->RegisterObjectBehaviour(type, asBEHAVE_RELEASE, "void f()",
                                                      asMETHOD(qoFontBuilder, Release), asCALL_THISCALL),
                      "qo_font_builder release");
    CheckRegistration(engine->RegisterObjectMethod(type,
                                                   "void add_font(const string &in, const string &in, uint)",
                                                   asMETHOD(qoFontBuilder, AddFont), asCALL_THISCALL),
                      "add_font");
    CheckRegistration(engine->RegisterObjectMethod(type, "void build_font()",
                                                   asMETHOD(qoFontBuilder, BuildFont), asCALL_THISCALL),
                      "build_font");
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
