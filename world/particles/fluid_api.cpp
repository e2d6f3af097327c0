/*
 * Exposes the wind to scripts: reference counting, a float property for each tunable, and the
 * update, stirring and file methods.
 */
#include "core/script_binding.h"
#include "world/particles/fluid.h"
#include "world/particles/particle_api_parts.h"
#include "world/particles/script_index.h"

#include <string>

using namespace AngelScript;

namespace
{
// Instantiated once per tunable through a member pointer, so a plain function can stand for each
// property.
template <float FluidTunables::*Field> float GetTunable(qo_fluid* fluid)
{
    return fluid->tunables.*Field;
}

template <float FluidTunables::*Field> void SetTunable(qo_fluid* fluid, float value)
{
    fluid->tunables.*Field = value;
}

// A property's script name together with its getter and setter.
struct Tunable
{
    const char* name;
    asSFuncPtr get;
    asSFuncPtr set;
};

template <float FluidTunables::*Field> Tunable MakeTunable(const char* name)
{
    return {name, asFUNCTION(GetTunable<Field>), asFUNCTION(SetTunable<Field>)};
}
} // namespace

void RegisterFluidMethods(asIScriptEngine* engine)
{
    const char* type = "qo_fluid";
    RegisterRefCounting<qo_fluid>(engine, type);
    const Tunable tunables[] = {
        MakeTunable<&FluidTunables::velocity_diffusion>("velocity_diffusion"),
        MakeTunable<&FluidTunables::pressure_diffusion>("pressure_diffusion"),
        MakeTunable<&FluidTunables::velocity_friction_a>("velocity_friction_a"),
        MakeTunable<&FluidTunables::velocity_friction_b>("velocity_friction_b"),
        MakeTunable<&FluidTunables::velocity_friction_c>("velocity_friction_c"),
        MakeTunable<&FluidTunables::vorticity>("vorticity"),
        MakeTunable<&FluidTunables::pressure_accelleration>("pressure_accelleration"),
        MakeTunable<&FluidTunables::velocity_advection>("velocity_advection"),
        MakeTunable<&FluidTunables::pressure_advection>("pressure_advection"),
    };
    for (const Tunable& tunable : tunables)
    {
        // The get_ and set_ names with the property keyword let scripts read and write, for
        // example, fluid.vorticity as a field. OBJFIRST passes the fluid as the first argument.
        const std::string getter = std::string("float get_") + tunable.name + "() property";
        const std::string setter = std::string("void set_") + tunable.name + "(float) property";
        RegisterMethods(engine, type,
                        {
                            {getter.c_str(), tunable.get, asCALL_CDECL_OBJFIRST},
                            {setter.c_str(), tunable.set, asCALL_CDECL_OBJFIRST},
                        });
    }
    // These are members of qo_fluid, called with the fluid as the object.
    RegisterMethods(
        engine, type,
        {
            {"void update(float)", asMETHOD(qo_fluid, update)},
            {"void add_velocity(float,float, const vec2 &in, float)", asMETHOD(qo_fluid, add_velocity)},
            {"void load()", asMETHOD(qo_fluid, load)},
            {"void save()", asMETHOD(qo_fluid, save)},
        });
}
