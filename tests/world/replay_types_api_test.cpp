/*
 * Registers the replay types with a script engine, plus two natives that take a replay_state or
 * replay_frame by const reference and return a changed copy by value. A script fills both types,
 * sends them through the natives and joins every returned field into one string, which is compared
 * with the expected text. The script sets some fields directly and others through accessors such
 * as set_y_speed and get_x, so both kinds of registration are used.
 */
#include "world/replay/replay_types_api.h"

#include "core/registration_check.h"
#include "tests/support/script_test_engine.h"
#include "world/replay/replay_types.h"

#include <gtest/gtest.h>

using namespace AngelScript;

namespace
{
// The scene hands both types to scripts by reference and returns them by value; each native changes
// every field, so a field at the wrong place or a value passed the wrong way shows.
replay_state EchoState(const replay_state& s)
{
    // Each field gets a different constant, so two swapped fields give different output: x -1
    // becomes 0 and heavy 15 becomes 22.
    return {s.x_intent + 1,    s.y_intent + 2,     s.jump_intent + 3,  s.dash_intent + 4,
            s.fall_intent + 5, s.light_intent + 6, s.heavy_intent + 7, 0};
}

replay_frame EchoFrame(const replay_frame& f)
{
    // The frame number is doubled and the other fields are shifted. With the script's values,
    // frame 8 becomes 16, y_speed 4 becomes 0 and is_valid 1 becomes 11.
    return {f.frame * 2, f.x - 1, f.y - 2, f.x_speed - 3, f.y_speed - 4, f.is_valid + 10};
}

void Register(asIScriptEngine* engine)
{
    RegisterReplayTypes(engine);
    // The script declarations use const &in parameters and by-value returns to match the natives'
    // C++ signatures under asCALL_CDECL.
    CheckRegistration(engine->RegisterGlobalFunction("replay_state echo_state(const replay_state &in)",
                                                     asFUNCTION(EchoState), asCALL_CDECL),
                      "echo_state");
    CheckRegistration(engine->RegisterGlobalFunction("replay_frame echo_frame(const replay_frame &in)",
                                                     asFUNCTION(EchoFrame), asCALL_CDECL),
                      "echo_frame");
}

TEST(ReplayTypesApi, ScriptsPassAndReceiveBothTypesByValue)
{
    ScriptTestEngine script(&Register);
    // Any message here means a declaration was rejected, so the script below would not compile.
    ASSERT_EQ(script.registrationMessages(), "");
    EXPECT_EQ(script.Text(R"(
        string test()
        {
            replay_state s;
            s.x_intent = -1; s.y_intent = 1; s.jump_intent = 1; s.dash_intent = 0;
            s.fall_intent = 1; s.light_intent = 9; s.heavy_intent = 15;
            replay_state t = echo_state(s);
            string text = t.x_intent + " " + t.y_intent + " " + t.jump_intent + " " + t.dash_intent + " " +
                t.fall_intent + " " + t.light_intent + " " + t.heavy_intent;

            replay_frame f;
            f.frame = 8; f.x = -100; f.y = 200; f.x_speed = -3; f.is_valid = 1;
            f.set_y_speed(4);
            replay_frame g = echo_frame(f);
            return text + " | " + g.frame + " " + g.get_x() + " " + g.y + " " + g.x_speed + " " +
                g.y_speed + " " + g.is_valid;
        }
    )"),
              "0 3 4 4 6 15 22 | 16 -101 198 -6 0 11");
}
} // namespace
