#include "world/props/prop_api.h"

#include "core/registration_check.h"
#include "world/props/prop.h"

using namespace AngelScript;

namespace
{
qo_prop* PropFactory()
{
    return new qo_prop;
}

template <auto Field> auto Get(const qo_prop* prop)
{
    return prop->*Field;
}

template <auto Field, typename T> void Set(qo_prop* prop, T value)
{
    prop->*Field = value;
}
} // namespace

void RegisterPropType(asIScriptEngine* engine)
{
    const char* type = "qo_prop";
    CheckRegistration(engine->RegisterObjectType(type, 0, asOBJ_REF), type);
    CheckRegistration(engine->RegisterObjectBehaviour(type, asBEHAVE_FACTORY, "qo_prop@ f()",
                                                      asFUNCTION(PropFactory), asCALL_CDECL),
                      "qo_prop factory");
    CheckRegistration(engine->RegisterObjectBehaviour(type, asBEHAVE_ADDREF, "void f()",
                                                      asMETHOD(qo_prop, AddRef), asCALL_THISCALL),
                      "qo_prop add reference");
    CheckRegistration(engine->RegisterObjectBehaviour(type, asBEHAVE_RELEASE, "void f()",
                                                      asMETHOD(qo_prop, Release), asCALL_THISCALL),
                      "qo_prop release");
    struct Accessor
    {
        const char* declaration;
        asSFuncPtr function;
    };
    const Accessor accessors[] = {
        {"float get_x() property", asFUNCTION(Get<&qo_prop::x>)},
        {"float get_y() property", asFUNCTION(Get<&qo_prop::y>)},
        {"float get_rotation() property", asFUNCTION(Get<&qo_prop::rotation>)},
        {"float get_scale_x() property", asFUNCTION(Get<&qo_prop::scale_x>)},
        {"float get_scale_y() property", asFUNCTION(Get<&qo_prop::scale_y>)},
        {"uint get_prop_set() property", asFUNCTION(Get<&qo_prop::prop_set>)},
        {"uint get_prop_group() property", asFUNCTION(Get<&qo_prop::prop_group>)},
        {"uint get_prop_index() property", asFUNCTION(Get<&qo_prop::prop_index>)},
        {"uint get_palette() property", asFUNCTION(Get<&qo_prop::palette>)},
        {"uint get_layer_group() property", asFUNCTION(Get<&qo_prop::layer_group>)},
        {"uint get_layer_sub() property", asFUNCTION(Get<&qo_prop::layer_sub>)},
        {"void set_x(float) property", asFUNCTION((Set<&qo_prop::x, float>))},
        {"void set_y(float) property", asFUNCTION((Set<&qo_prop::y, float>))},
        {"void set_rotation(float) property", asFUNCTION((Set<&qo_prop::rotation, float>))},
        {"void set_scale_x(float) property", asFUNCTION((Set<&qo_prop::scale_x, float>))},
        {"void set_scale_y(float) property", asFUNCTION((Set<&qo_prop::scale_y, float>))},
        {"void set_prop_set(uint) property", asFUNCTION((Set<&qo_prop::prop_set, uint32_t>))},
        {"void set_prop_group(uint) property", asFUNCTION((Set<&qo_prop::prop_group, uint32_t>))},
        {"void set_prop_index(uint) property", asFUNCTION((Set<&qo_prop::prop_index, uint32_t>))},
        {"void set_palette(uint) property", asFUNCTION((Set<&qo_prop::palette, uint32_t>))},
        {"void set_layer_group(uint) property", asFUNCTION((Set<&qo_prop::layer_group, uint32_t>))},
        {"void set_layer_sub(uint) property", asFUNCTION((Set<&qo_prop::layer_sub, uint32_t>))},
    };
    for (const Accessor& accessor : accessors)
    {
        CheckRegistration(engine->RegisterObjectMethod(type, accessor.declaration, accessor.function,
                                                       asCALL_CDECL_OBJFIRST),
                          accessor.declaration);
    }
}
