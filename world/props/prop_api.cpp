/*
 * Registers qo_prop with AngelScript as a reference type. It adds a factory, the counting
 * behaviours, and getter and setter properties for position, rotation, scale, sprite selection,
 * palette and layers. Each accessor comes from one of two templates that take the member pointer
 * as a template argument, giving every field its own plain function that receives the prop as its
 * first argument. id, home_x and home_y are not exposed to scripts.
 */
#include "world/props/prop_api.h"

#include "core/registration_check.h"
#include "core/script_binding.h"
#include "world/props/prop.h"

using namespace AngelScript;

namespace
{
qo_prop* PropFactory()
{
    // A new prop starts with a count of 1, and that reference goes to the script's handle; the
    // factory adds none of its own.
    return new qo_prop;
}

// The return type follows the field: Get<&qo_prop::x> returns float and Get<&qo_prop::palette>
// returns uint32_t, matching the declared script types.
template <auto Field> auto Get(const qo_prop* prop)
{
    return prop->*Field;
}

template <auto Field, typename T> void Set(qo_prop* prop, T value)
{
    // T is spelled out at registration so the native parameter matches the declared float or uint.
    prop->*Field = value;
}
} // namespace

void RegisterPropType(asIScriptEngine* engine)
{
    const char* type = "qo_prop";
    // Size 0 with asOBJ_REF: scripts get props only through handles made by the factory, never by
    // value.
    CheckRegistration(engine->RegisterObjectType(type, 0, asOBJ_REF), type);
    RegisterBehaviours(engine, type,
                       {{asBEHAVE_FACTORY, "qo_prop@ f()", asFUNCTION(PropFactory), asCALL_CDECL}});
    RegisterRefCounting<qo_prop>(engine, type);
    // asCALL_CDECL_OBJFIRST passes the prop as the first argument, which lets the free template
    // functions act as methods.
    const ScriptMethod accessors[] = {
        {"float get_x() property", asFUNCTION(Get<&qo_prop::x>), asCALL_CDECL_OBJFIRST},
        {"float get_y() property", asFUNCTION(Get<&qo_prop::y>), asCALL_CDECL_OBJFIRST},
        {"float get_rotation() property", asFUNCTION(Get<&qo_prop::rotation>), asCALL_CDECL_OBJFIRST},
        {"float get_scale_x() property", asFUNCTION(Get<&qo_prop::scale_x>), asCALL_CDECL_OBJFIRST},
        {"float get_scale_y() property", asFUNCTION(Get<&qo_prop::scale_y>), asCALL_CDECL_OBJFIRST},
        {"uint get_prop_set() property", asFUNCTION(Get<&qo_prop::prop_set>), asCALL_CDECL_OBJFIRST},
        {"uint get_prop_group() property", asFUNCTION(Get<&qo_prop::prop_group>), asCALL_CDECL_OBJFIRST},
        {"uint get_prop_index() property", asFUNCTION(Get<&qo_prop::prop_index>), asCALL_CDECL_OBJFIRST},
        {"uint get_palette() property", asFUNCTION(Get<&qo_prop::palette>), asCALL_CDECL_OBJFIRST},
        {"uint get_layer_group() property", asFUNCTION(Get<&qo_prop::layer_group>), asCALL_CDECL_OBJFIRST},
        {"uint get_layer_sub() property", asFUNCTION(Get<&qo_prop::layer_sub>), asCALL_CDECL_OBJFIRST},
        {"void set_x(float) property", asFUNCTION((Set<&qo_prop::x, float>)), asCALL_CDECL_OBJFIRST},
        {"void set_y(float) property", asFUNCTION((Set<&qo_prop::y, float>)), asCALL_CDECL_OBJFIRST},
        {"void set_rotation(float) property", asFUNCTION((Set<&qo_prop::rotation, float>)),
         asCALL_CDECL_OBJFIRST},
        {"void set_scale_x(float) property", asFUNCTION((Set<&qo_prop::scale_x, float>)),
         asCALL_CDECL_OBJFIRST},
        {"void set_scale_y(float) property", asFUNCTION((Set<&qo_prop::scale_y, float>)),
         asCALL_CDECL_OBJFIRST},
        {"void set_prop_set(uint) property", asFUNCTION((Set<&qo_prop::prop_set, uint32_t>)),
         asCALL_CDECL_OBJFIRST},
        {"void set_prop_group(uint) property", asFUNCTION((Set<&qo_prop::prop_group, uint32_t>)),
         asCALL_CDECL_OBJFIRST},
        {"void set_prop_index(uint) property", asFUNCTION((Set<&qo_prop::prop_index, uint32_t>)),
         asCALL_CDECL_OBJFIRST},
        {"void set_palette(uint) property", asFUNCTION((Set<&qo_prop::palette, uint32_t>)),
         asCALL_CDECL_OBJFIRST},
        {"void set_layer_group(uint) property", asFUNCTION((Set<&qo_prop::layer_group, uint32_t>)),
         asCALL_CDECL_OBJFIRST},
        {"void set_layer_sub(uint) property", asFUNCTION((Set<&qo_prop::layer_sub, uint32_t>)),
         asCALL_CDECL_OBJFIRST},
    };
    RegisterMethods(engine, type, accessors);
}
