/*
 * Runs small AngelScript snippets against the script input functions, with a FakeSource supplying
 * window, clock, cursor and key state to an Input. The fixture installs its Input as the one the
 * script functions use and uninstalls it on destruction. Scripts report values through emit, which
 * appends to the global emitted vector that RunScript clears and returns.
 */
#include "core/input.h"
#include "core/input_api.h"
#include "core/value_types_api.h"
#include "tests/support/script_snippets.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

using namespace AngelScript;

namespace
{
class FakeSource : public InputSource
{
public:
    // Returned by TimeMs; the tests advance it between updates to set how far apart presses are.
    uint64_t now = 50000;
    int cursorX = 0;
    int cursorY = 0;
    // Virtual key codes that KeyDown reports as held.
    std::set<int> down;

    bool WindowExists() const override { return true; }
    bool WindowIsForeground() const override { return true; }
    uint64_t TimeMs() const override { return now; }
    void ClientSize(int& w, int& h) const override
    {
        w = 1920;
        h = 1200;
    }
    void CursorPosition(int& x, int& y) const override
    {
        x = cursorX;
        y = cursorY;
    }
    bool KeyDown(int virtualKey) const override { return down.count(virtualKey) != 0; }
};

// Shared by every test; RunScript clears it before each run, so results never carry over.
std::vector<float> emitted;
void Emit(float value)
{
    emitted.push_back(value);
}

void Register(asIScriptEngine* engine)
{
    RegisterValueTypes(engine);
    RegisterInputApi(engine);
    engine->RegisterGlobalFunction("void emit(float)", asFUNCTION(Emit), asCALL_CDECL);
}

// Runs "void test()" of the source and returns what it emitted.
std::vector<float> RunScript(ScriptSnippets& scripts, const std::string& source)
{
    emitted.clear();
    EXPECT_TRUE(scripts.Build(source)) << scripts.registrationMessages() << scripts.messages();
    EXPECT_EQ(scripts.Run("void test()"), "");
    return emitted;
}

class InputApi : public ::testing::Test
{
protected:
    // source is declared before input, so it is constructed first and input can take it; scripts
    // is built with Register, so every snippet sees the value types, the input API and emit.
    InputApi() : input(source, {}), scripts(Register) { InstallInput(&input); }
    ~InputApi() override { InstallInput(nullptr); }

    FakeSource source;
    Input input;
    ScriptSnippets scripts;
};
} // namespace

TEST_F(InputApi, MouseButtonNumbersMapToTheirKeys)
{
    // With code 4 down, only button 3 reads as held, and on this first Update it also counts as
    // pressed and not released.
    source.down = {4}; // the middle button's code
    input.Update();
    std::vector<float> got = RunScript(scripts, R"(
        void test()
        {
            for (uint8 b = 0; b <= 6; b++)
                emit(mouse_check(b) ? 1 : 0);
            emit(mouse_check_pressed(3) ? 1 : 0);
            emit(mouse_check_released(3) ? 1 : 0);
        })");
    EXPECT_EQ(got, (std::vector<float>{0, 0, 0, 1, 0, 0, 0, 1, 0}));

    // After the middle button lifts, button 3 reports released; buttons 1 and 5 read codes 1 and
    // 6, and button 6 does not read code 6.
    source.down = {1, 6};
    source.now += 1000;
    input.Update();
    got = RunScript(scripts, R"(
        void test()
        {
            emit(mouse_check(1) ? 1 : 0);
            emit(mouse_check(5) ? 1 : 0);
            emit(mouse_check_released(3) ? 1 : 0);
            emit(mouse_check(6) ? 1 : 0);
        })");
    EXPECT_EQ(got, (std::vector<float>{1, 1, 1, 0}));
}

TEST_F(InputApi, PressesDoubleTapsAndRemovalFromScripts)
{
    // The probe calls update_input itself, so each run sees one new frame; remove_key_press clears
    // the press but leaves the key reported as held.
    const std::string probe = R"(
        void test()
        {
            update_input();
            emit(keyboard_check(65) ? 1 : 0);
            emit(keyboard_check_pressed(65) ? 1 : 0);
            emit(keyboard_double_tap(65) ? 1 : 0);
            emit(keyboard_check_released(65) ? 1 : 0);
            emit(get_current_input());
            remove_key_press(65);
            emit(keyboard_check_pressed(65) ? 1 : 0);
            emit(keyboard_check(65) ? 1 : 0);
        })";
    source.down = {'A'};
    EXPECT_EQ(RunScript(scripts, probe), (std::vector<float>{1, 1, 0, 0, 65, 0, 1}));
    source.down = {};
    source.now += 50;
    EXPECT_EQ(RunScript(scripts, probe), (std::vector<float>{0, 0, 0, 1, 0, 0, 0}));
    // This press comes 100 ms after the first, and the probe reports it as a double tap.
    source.down = {'A'};
    source.now += 50;
    EXPECT_EQ(RunScript(scripts, probe), (std::vector<float>{1, 1, 1, 0, 0, 0, 1}));
}

TEST_F(InputApi, MousePositionAndScrollPerSet)
{
    source.cursorX = 100;
    // The view's top edge is 60 pixels down, so y 160 reads back as 100.
    source.cursorY = 160; // 60 pixels of bar above the 1920 x 1080 view
    // The two scrolls add up to 2 in both the main and the game set; update_input_end clears only
    // the set that is current, so the game set keeps its 2 until its own update_input_end.
    input.AddScroll(1.0f);
    input.AddScroll(1.0f);
    std::vector<float> got = RunScript(scripts, R"(
        void test()
        {
            update_input();
            vec2 p = get_mouse_position();
            emit(p.x); emit(p.y); emit(get_mouse_x()); emit(get_mouse_y());
            emit(mouse_scroll());
            update_input_end();
            emit(mouse_scroll());
            set_input_game();
            emit(mouse_scroll());
            update_input_end();
            set_input_main();
        })");
    EXPECT_EQ(got, (std::vector<float>{100, 100, 100, 100, 2, 0, 2}));
    EXPECT_EQ(input.game().scroll.load(), 0.0f);
    EXPECT_EQ(&input.current(), &input.main());
}

TEST_F(InputApi, ScrollTruncatesTowardZero)
{
    // The scrolls sum to -1.5, which mouse_scroll truncates toward zero to -1.
    input.AddScroll(-2.0f);
    input.AddScroll(0.5f);
    EXPECT_EQ(RunScript(scripts, "void test() { emit(mouse_scroll()); }"), (std::vector<float>{-1}));
}
