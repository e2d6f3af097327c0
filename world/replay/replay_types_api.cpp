/*
 * Exposes replay_state and replay_frame to AngelScript as plain value types. The intents are
 * registered as direct properties by offset, and the padding word of replay_state is left out.
 * replay_frame's position and speed go through generated get_/set_ accessor functions, and only
 * is_valid is a direct property.
 */
#include "world/replay/replay_types_api.h"

#include "core/pod_type_registration.h"
#include "core/registration_check.h"
#include "core/script_binding.h"
#include "world/replay/replay_types.h"

#include <cstddef>

using namespace AngelScript;

namespace
{
// The member pointer is a template argument, so each field gets its own plain function usable with
// asFUNCTION and asCALL_CDECL_OBJLAST, where the object comes last.
template <auto Field> auto Get(const replay_frame& frame)
{
    return frame.*Field;
}
// T is given explicitly so the parameter type matches the script declaration's uint or int.
template <auto Field, typename T> void Set(T value, replay_frame& frame)
{
    frame.*Field = value;
}

} // namespace

void RegisterReplayTypes(asIScriptEngine* engine)
{
    RegisterPodType<replay_state>(engine, "replay_state", asOBJ_APP_CLASS_ALLINTS);
    const ScriptProperty intents[] = {
        {"int x_intent", offsetof(replay_state, x_intent)},
        {"int y_intent", offsetof(replay_state, y_intent)},
        {"int jump_intent", offsetof(replay_state, jump_intent)},
        {"int dash_intent", offsetof(replay_state, dash_intent)},
        {"int fall_intent", offsetof(replay_state, fall_intent)},
        {"int light_intent", offsetof(replay_state, light_intent)},
        {"int heavy_intent", offsetof(replay_state, heavy_intent)},
    };
    RegisterProperties(engine, "replay_state", intents);

    RegisterPodType<replay_frame>(engine, "replay_frame", asOBJ_APP_CLASS_ALLINTS);
    // is_valid stays a direct property, so a script can test a frame from playback without an
    // accessor call.
    RegisterProperties(engine, "replay_frame", {{"uint is_valid", offsetof(replay_frame, is_valid)}});
    const ScriptMethod accessors[] = {
        {"uint get_frame() const property", asFUNCTION((Get<&replay_frame::frame>)), asCALL_CDECL_OBJLAST},
        {"void set_frame(uint) property", asFUNCTION((Set<&replay_frame::frame, uint32_t>)),
         asCALL_CDECL_OBJLAST},
        {"int get_x() const property", asFUNCTION((Get<&replay_frame::x>)), asCALL_CDECL_OBJLAST},
        {"void set_x(int) property", asFUNCTION((Set<&replay_frame::x, int32_t>)), asCALL_CDECL_OBJLAST},
        {"int get_y() const property", asFUNCTION((Get<&replay_frame::y>)), asCALL_CDECL_OBJLAST},
        {"void set_y(int) property", asFUNCTION((Set<&replay_frame::y, int32_t>)), asCALL_CDECL_OBJLAST},
        {"int get_x_speed() const property", asFUNCTION((Get<&replay_frame::x_speed>)), asCALL_CDECL_OBJLAST},
        {"void set_x_speed(int) property", asFUNCTION((Set<&replay_frame::x_speed, int32_t>)),
         asCALL_CDECL_OBJLAST},
        {"int get_y_speed() const property", asFUNCTION((Get<&replay_frame::y_speed>)), asCALL_CDECL_OBJLAST},
        {"void set_y_speed(int) property", asFUNCTION((Set<&replay_frame::y_speed, int32_t>)),
         asCALL_CDECL_OBJLAST},
    };
    RegisterMethods(engine, "replay_frame", accessors);
}
