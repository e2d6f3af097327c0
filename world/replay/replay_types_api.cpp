#include "world/replay/replay_types_api.h"

#include "core/pod_type_registration.h"
#include "core/registration_check.h"
#include "world/replay/replay_types.h"

#include <cstddef>

using namespace AngelScript;

namespace
{
void Property(asIScriptEngine* engine, const char* type, const char* declaration, int offset)
{
    CheckRegistration(engine->RegisterObjectProperty(type, declaration, offset), declaration);
}

template <auto Field> auto Get(const replay_frame& frame)
{
    return frame.*Field;
}
template <auto Field, typename T> void Set(T value, replay_frame& frame)
{
    frame.*Field = value;
}

struct Accessor
{
    const char* declaration;
    asSFuncPtr function;
};
} // namespace

void RegisterReplayTypes(asIScriptEngine* engine)
{
    RegisterPodType<replay_state>(engine, "replay_state", asOBJ_APP_CLASS_ALLINTS);
    const struct
    {
        const char* declaration;
        int offset;
    } intents[] = {
        {"int x_intent", offsetof(replay_state, x_intent)},
        {"int y_intent", offsetof(replay_state, y_intent)},
        {"int jump_intent", offsetof(replay_state, jump_intent)},
        {"int dash_intent", offsetof(replay_state, dash_intent)},
        {"int fall_intent", offsetof(replay_state, fall_intent)},
        {"int light_intent", offsetof(replay_state, light_intent)},
        {"int heavy_intent", offsetof(replay_state, heavy_intent)},
    };
    for (const auto& intent : intents)
        Property(engine, "replay_state", intent.declaration, intent.offset);

    RegisterPodType<replay_frame>(engine, "replay_frame", asOBJ_APP_CLASS_ALLINTS);
    Property(engine, "replay_frame", "uint is_valid", offsetof(replay_frame, is_valid));
    const Accessor accessors[] = {
        {"uint get_frame() const property", asFUNCTION((Get<&replay_frame::frame>))},
        {"void set_frame(uint) property", asFUNCTION((Set<&replay_frame::frame, uint32_t>))},
        {"int get_x() const property", asFUNCTION((Get<&replay_frame::x>))},
        {"void set_x(int) property", asFUNCTION((Set<&replay_frame::x, int32_t>))},
        {"int get_y() const property", asFUNCTION((Get<&replay_frame::y>))},
        {"void set_y(int) property", asFUNCTION((Set<&replay_frame::y, int32_t>))},
        {"int get_x_speed() const property", asFUNCTION((Get<&replay_frame::x_speed>))},
        {"void set_x_speed(int) property", asFUNCTION((Set<&replay_frame::x_speed, int32_t>))},
        {"int get_y_speed() const property", asFUNCTION((Get<&replay_frame::y_speed>))},
        {"void set_y_speed(int) property", asFUNCTION((Set<&replay_frame::y_speed, int32_t>))},
    };
    for (const Accessor& accessor : accessors)
        CheckRegistration(engine->RegisterObjectMethod("replay_frame", accessor.declaration,
                                                       accessor.function, asCALL_CDECL_OBJLAST),
                          accessor.declaration);
}
