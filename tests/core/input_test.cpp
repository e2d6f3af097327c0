/*
 * Exercises Input through FakeSource, which answers the window, clock, client size, cursor and key
 * queries from public fields, and FakePad, which does the same for one gamepad. Each test sets
 * those fields, calls Update, and then reads the key states, currentInput, mouse position or
 * cursor flag from the set returned by current(), main() or game(). The tables cover the key state
 * sequence and its double-tap window, focus changes, the two key sets, pad axes with their jitter
 * gate and threshold, hats and buttons, codes that address nothing, cursor mapping into the 16:9
 * view, the cursor idle timeout and wheel scrolling.
 */
#include "core/input.h"
#include "core/view_size.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace
{
// Answers every InputSource query from its public fields, so a test sets window state, clock,
// client size, cursor and held keys before calling Update; the clock starts at 100000 ms and moves
// only when a test sets now.
class FakeSource : public InputSource
{
public:
    bool exists = true;
    bool foreground = true;
    uint64_t now = 100000;
    int width = 1920;
    int height = 1080;
    int cursorX = 0;
    int cursorY = 0;
    std::set<int> down;

    bool WindowExists() const override { return exists; }
    bool WindowIsForeground() const override { return foreground; }
    uint64_t TimeMs() const override { return now; }
    void ClientSize(int& w, int& h) const override
    {
        w = width;
        h = height;
    }
    void CursorPosition(int& x, int& y) const override
    {
        x = cursorX;
        y = cursorY;
    }
    bool KeyDown(int virtualKey) const override { return down.count(virtualKey) != 0; }
};

// Reports its component counts from the vector sizes and reads values with unchecked indexing, so
// Input is expected to ask only for indices below those counts; Capture only counts calls, which
// lets tests see whether the pad was polled.
class FakePad : public GamePad
{
public:
    std::vector<int> axes = std::vector<int>(2, 0);
    std::vector<unsigned> hats = std::vector<unsigned>(1, 0);
    std::vector<bool> buttons = std::vector<bool>(4, false);
    int captures = 0;

    int AxisCount() const override { return static_cast<int>(axes.size()); }
    int HatCount() const override { return static_cast<int>(hats.size()); }
    int ButtonCount() const override { return static_cast<int>(buttons.size()); }
    void Capture() override { ++captures; }
    int Axis(int axis) const override { return axes[static_cast<size_t>(axis)]; }
    unsigned Hat(int hat) const override { return hats[static_cast<size_t>(hat)]; }
    bool Button(int button) const override { return buttons[static_cast<size_t>(button)]; }
};

// One update: the time since the start, which keys are down, whether the window is in front, and what
// key 'A' and get_current_input read after it.
struct Step
{
    uint64_t at;
    std::set<int> down;
    int32_t state;
    uint32_t currentInput;
    // Defaults to true so only the focus rows need to spell it out.
    bool foreground = true;
};

struct Sequence
{
    const char* name;
    std::vector<Step> steps;
};

// Keyboard codes here are plain character values; the device test below reaches the same key
// through codes with 0 or 1 in the top byte.
constexpr int A = 'A';
constexpr int B = 'B';
} // namespace

TEST(Input, KeyStatesOverSequencesOfUpdates)
{
    // Traced: A reads pressed on the update it goes down, held while it stays down, released on
    // the first update after it goes up, and up after that; currentInput carries the code only on
    // a plain press. With the release at 100 ms in both rows, a second press at 239 ms reads
    // double tap and one at 240 ms a plain press, and a press at 300 ms right after a double tap
    // does not chain into another.
    const Sequence sequences[] = {
        {"hold three updates then let go",
         {{0, {A}, kKeyPressed, A},
          {16, {A}, kKeyHeld, 0},
          {33, {A}, kKeyHeld, 0},
          {50, {}, kKeyReleased, 0},
          {66, {}, kKeyUp, 0}}},
        {"second press at 239 ms is a double tap; a third soon after is a plain press",
         {{0, {A}, kKeyPressed, A},
          {100, {}, kKeyReleased, 0},
          {239, {A}, kKeyDoubleTap, 0},
          {260, {}, kKeyReleased, 0},
          {300, {A}, kKeyPressed, A}}},
        {"second press at 240 ms is too late for a double tap",
         {{0, {A}, kKeyPressed, A}, {100, {}, kKeyReleased, 0}, {240, {A}, kKeyPressed, A}}},
        {"another key pressed in between breaks the double tap",
         {{0, {A}, kKeyPressed, A},
          {50, {}, kKeyReleased, 0},
          {80, {B}, kKeyUp, B},
          {100, {}, kKeyUp, 0},
          {120, {A}, kKeyPressed, A}}},
        {"focus loss drops held keys to 0 without a release",
         {{0, {A}, kKeyPressed, A},
          {16, {A}, kKeyHeld, 0},
          {33, {A}, kKeyUp, 0, false},
          {300, {A}, kKeyPressed, A}}},
        {"a key already down when the window comes to the front reads as a press",
         {{0, {A}, kKeyUp, 0, false}, {16, {A}, kKeyPressed, A}}},
    };
    for (const Sequence& sequence : sequences)
    {
        FakeSource source;
        Input input(source, {});
        // Step times are offsets from the clock the source starts with, so each table states gaps
        // rather than absolute times.
        uint64_t start = source.now;
        int step = 0;
        for (const Step& s : sequence.steps)
        {
            source.now = start + s.at;
            source.down = s.down;
            source.foreground = s.foreground;
            input.Update();
            EXPECT_EQ(input.current().KeyStateOf(A), s.state) << sequence.name << ", step " << step;
            EXPECT_EQ(input.current().currentInput, s.currentInput) << sequence.name << ", step " << step;
            ++step;
        }
    }
}

// A fresh press becomes held after RemoveKeyPress; calling it again on a held key, or on a key
// just released, leaves that state as it is.
TEST(Input, RemoveKeyPressLeavesTheKeyHeld)
{
    FakeSource source;
    Input input(source, {});
    source.down = {A};
    input.Update();
    input.current().RemoveKeyPress(A);
    EXPECT_EQ(input.current().KeyStateOf(A), kKeyHeld);
    // A held key is left alone, and so is a released one.
    input.current().RemoveKeyPress(A);
    EXPECT_EQ(input.current().KeyStateOf(A), kKeyHeld);
    source.down = {};
    input.Update();
    input.current().RemoveKeyPress(A);
    EXPECT_EQ(input.current().KeyStateOf(A), kKeyReleased);
}

// With 0 or 1 in the top byte and any middle bits, the low byte still names key A, while codes
// with 3 or 0xFF in the top byte name devices that report nothing, so they read up even though A
// is down.
TEST(Input, KeyboardCodesIgnoreTheMiddleBitsAndUnknownDevicesReadNothing)
{
    FakeSource source;
    Input input(source, {});
    source.down = {A};
    input.Update();
    EXPECT_EQ(input.current().KeyStateOf(0x00000041), kKeyPressed);
    EXPECT_EQ(input.current().KeyStateOf(0x01ABCD41), kKeyPressed);
    EXPECT_EQ(input.current().KeyStateOf(0x03000041), kKeyUp);
    EXPECT_EQ(input.current().KeyStateOf(0xFF000041), kKeyUp);
}

// Input keeps two sets, main and game; SetCurrentGame and SetCurrentMain choose the one that
// Update writes and current() returns, and the other keeps what it last read. Main sees A first on
// its own first update, so it reads pressed, not held.
TEST(Input, OnlyTheCurrentSetIsUpdated)
{
    FakeSource source;
    Input input(source, {});
    source.down = {A};
    input.SetCurrentGame();
    input.Update();
    EXPECT_EQ(input.game().KeyStateOf(A), kKeyPressed);
    EXPECT_EQ(input.main().KeyStateOf(A), kKeyUp);
    input.SetCurrentMain();
    input.Update();
    EXPECT_EQ(input.main().KeyStateOf(A), kKeyPressed);
    EXPECT_EQ(input.game().KeyStateOf(A), kKeyPressed) << "frozen until updated again";
}

// Axis codes give each axis two entries, index 2 * axis for the positive half and 2 * axis + 1 for
// the negative, so 2 and 3 here are the halves of axis 1. The integers follow the key states of
// the first test: 1 on the update a half goes past 12000, 2 while it stays there, -1 on the update
// it drops back, 0 otherwise.
TEST(Input, PadAxesPassAJitterGateAndAThreshold)
{
    struct AxisStep
    {
        int value;
        int32_t positive; // state of the positive half
        int32_t negative; // state of the negative half
    };
    // Threshold row: 12000 stays up, the jump to 0 is accepted, and 12001 presses, so the
    // comparison is strictly greater. Negative row: -20000 presses and then holds the negative
    // half; 20000 presses the positive half and releases the negative one in the same update; 0
    // then releases the positive half.
    const struct
    {
        const char* name;
        std::vector<AxisStep> steps;
    } cases[] = {
        // Steps of 1000 are accepted only every third step (3000, 6000, ...), so 13000 and 14000 still
        // read the accepted 12000, which is not above the threshold.
        {"slow ramp reads up until an accepted reading above 12000",
         {{1000, 0, 0},
          {2000, 0, 0},
          {3000, 0, 0},
          {4000, 0, 0},
          {5000, 0, 0},
          {6000, 0, 0},
          {7000, 0, 0},
          {8000, 0, 0},
          {9000, 0, 0},
          {10000, 0, 0},
          {11000, 0, 0},
          {12000, 0, 0},
          {13000, 0, 0},
          {14000, 0, 0},
          {15000, 1, 0},
          {16000, 2, 0}}},
        {"a jump past the threshold presses, small moves keep it",
         {{15000, 1, 0}, {14000, 2, 0}, {13500, 2, 0}, {13100, 2, 0}, {11000, -1, 0}, {0, 0, 0}}},
        {"jitter around a pressed reading never releases it",
         {{20000, 1, 0}, {18500, 2, 0}, {21000, 2, 0}, {18001, 2, 0}}},
        {"12000 is not above the threshold, 12001 is", {{12000, 0, 0}, {0, 0, 0}, {12001, 1, 0}}},
        {"the negative half reads the other direction",
         {{-20000, 0, 1}, {-20000, 0, 2}, {20000, 1, -1}, {0, -1, 0}}},
    };
    for (const auto& c : cases)
    {
        FakeSource source;
        FakePad pad;
        // Pad slot 0 is empty and FakePad sits in slot 1, so every code below names pad 1.
        Input input(source, {nullptr, &pad});
        int step = 0;
        for (const AxisStep& s : c.steps)
        {
            source.now += 1000;
            pad.axes[1] = s.value;
            input.Update();
            EXPECT_EQ(input.current().KeyStateOf(PadCode(1, kPadAxis, 2)), s.positive)
                << c.name << " " << step;
            EXPECT_EQ(input.current().KeyStateOf(PadCode(1, kPadAxis, 3)), s.negative)
                << c.name << " " << step;
            // Axis 0 stays at 0, so its positive half must read up throughout while axis 1 moves.
            EXPECT_EQ(input.current().KeyStateOf(PadCode(1, kPadAxis, 0)), kKeyUp) << c.name << " " << step;
            ++step;
        }
    }
}

TEST(Input, PadHatsAndButtonsWithDoubleTaps)
{
    FakeSource source;
    FakePad pad;
    Input input(source, {&pad});
    // Hat 0 codes run up from 0x2000100 by direction and button codes from 0x2000200 by index;
    // with up and left held together, +0 and +2 read pressed while +1 and +3 stay up.
    const uint32_t hatLeft = 0x2000100 + 2;
    const uint32_t button3 = 0x2000200 + 3;

    pad.hats[0] = GamePad::kHatLeft | GamePad::kHatUp;
    pad.buttons[3] = true;
    input.Update();
    // Update polls the pad once through Capture before reading it, and a pad press sets
    // currentInput just as a key press does.
    EXPECT_EQ(pad.captures, 1);
    EXPECT_EQ(input.current().KeyStateOf(hatLeft), kKeyPressed);
    EXPECT_EQ(input.current().KeyStateOf(0x2000100), kKeyPressed);
    EXPECT_EQ(input.current().KeyStateOf(0x2000100 + 1), kKeyUp);
    EXPECT_EQ(input.current().KeyStateOf(0x2000100 + 3), kKeyUp);
    EXPECT_EQ(input.current().KeyStateOf(button3), kKeyPressed);
    EXPECT_NE(input.current().currentInput, 0u);

    pad.hats[0] = 0;
    pad.buttons[3] = false;
    source.now += 100;
    input.Update();
    EXPECT_EQ(input.current().KeyStateOf(button3), kKeyReleased);

    // The button was the last single press on this pad: pressing it again soon is a double tap.
    pad.buttons[3] = true;
    source.now += 100;
    input.Update();
    // The second press of button 3 comes 200 ms after the first, so it reads as a double tap and,
    // as with keys, leaves currentInput at 0.
    EXPECT_EQ(input.current().KeyStateOf(button3), kKeyDoubleTap);
    EXPECT_EQ(input.current().currentInput, 0u);

    // RemoveKeyPress turns the double tap into held, as it does a fresh press; the hat was
    // released on the previous update and has since dropped to up.
    input.current().RemoveKeyPress(button3);
    EXPECT_EQ(input.current().KeyStateOf(button3), kKeyHeld);
    EXPECT_EQ(input.current().KeyStateOf(hatLeft), kKeyUp) << "only the addressed entry changes";
}

// Every axis, hat direction and button of the one pad is active, so any code that reached a real
// component would read pressed, as the ASSERT shows for button 0; each listed code names a pad
// slot, index or kind that does not exist and must read up.
TEST(Input, PadCodesOutsideThePadsReadUp)
{
    FakeSource source;
    FakePad pad;
    pad.axes.assign(2, 30000);
    pad.hats.assign(1, 15);
    pad.buttons.assign(4, true);
    Input input(source, {&pad});
    input.Update();
    ASSERT_EQ(input.current().KeyStateOf(PadCode(0, kPadButton, 0)), kKeyPressed);
    const uint32_t codes[] = {
        PadCode(8, kPadButton, 0),   // pad index 8
        PadCode(255, kPadButton, 0), // pad index 255
        PadCode(1, kPadButton, 0),   // an empty slot
        PadCode(0, kPadButton, 4),   // button beyond the count
        PadCode(0, kPadAxis, 4),     // axis direction beyond 2 x axes
        PadCode(0, kPadHat, 16),     // hat 1 of a pad with one hat
        PadCode(0, kPadHat, 4),      // direction 4 of hat 0
        PadCode(0, 3, 0),            // unknown component kind
    };
    for (uint32_t code : codes)
    {
        EXPECT_EQ(input.current().KeyStateOf(code), kKeyUp) << std::hex << code;
        input.current().RemoveKeyPress(code); // must not write anywhere
    }
}

// With the window behind, Update neither calls Capture nor reads the pad, so a held button stays
// up.
TEST(Input, PadsAreNotPolledWhileTheWindowIsBehind)
{
    FakeSource source;
    FakePad pad;
    Input input(source, {&pad});
    source.foreground = false;
    pad.buttons[0] = true;
    input.Update();
    EXPECT_EQ(pad.captures, 0);
    EXPECT_EQ(input.current().KeyStateOf(PadCode(0, kPadButton, 0)), kKeyUp);
}

// Traced: 1920x1200 holds a 1920x1080 view with 60-pixel bars above and below, so cursor (960,
// 600) maps to (960, 540); 2560x1080 has 320-pixel bars at the sides, so x 0 maps to -320 with no
// clamping. At 1200x800 the view is 1200x675 in the window's own pixels and cursor y 62 maps to 0.
// A zero height gives (0, 0), and a 0x0 client area leaves the raw cursor.
TEST(Input, CursorMapsIntoTheSixteenByNineView)
{
    const struct
    {
        int width, height, cursorX, cursorY;
        float mouseX, mouseY;
    } cases[] = {
        {1920, 1080, 0, 0, 0, 0},  // 16:9 fills the client area
        {1920, 1200, 0, 60, 0, 0}, // 16:10: bars above and below
        {1920, 1200, 960, 600, 960, 540},
        {2560, 1080, 320, 0, 0, 0}, // 21:9: bars left and right
        {2560, 1080, 0, 500, -320, 500},
        {1200, 800, 10, 62, 10, 0}, // the window's own size: 1200 x 675
        {1200, 0, 600, 0, 0, 0},    // minimised: no view, no division by zero
        {0, 0, 5, 5, 5, 5},
    };
    for (const auto& c : cases)
    {
        FakeSource source;
        source.width = c.width;
        source.height = c.height;
        source.cursorX = c.cursorX;
        source.cursorY = c.cursorY;
        Input input(source, {});
        input.Update();
        EXPECT_EQ(input.current().mouseX, c.mouseX) << c.width << "x" << c.height;
        EXPECT_EQ(input.current().mouseY, c.mouseY) << c.width << "x" << c.height;
    }
    // ComputeViewSize returns 1920x1080 for both the 16:10 and the 21:9 client sizes used above.
    ViewSize view = ComputeViewSize(1920, 1200);
    EXPECT_EQ(view.width, 1920u);
    EXPECT_EQ(view.height, 1080u);
    view = ComputeViewSize(2560, 1080);
    EXPECT_EQ(view.width, 1920u);
    EXPECT_EQ(view.height, 1080u);
}

// The cursor is wanted after a move and for exactly 5000 ms after the last counted move: the
// 1-pixel step does not restart the timer, so it lapses at 5001 ms, while the 3-pixel step from
// the first position brings it back.
TEST(Input, CursorIsWantedUntilFiveSecondsWithoutMovement)
{
    FakeSource source;
    Input input(source, {});
    source.cursorX = 100;
    input.Update();
    EXPECT_TRUE(input.cursorWanted());
    uint64_t moved = source.now;
    source.cursorX = 101; // a move of 1 pixel is below the 1.5 squared-distance gate
    source.now = moved + 5000;
    input.Update();
    EXPECT_TRUE(input.cursorWanted());
    source.now = moved + 5001;
    input.Update();
    EXPECT_FALSE(input.cursorWanted());
    source.cursorX = 103;
    input.Update();
    EXPECT_TRUE(input.cursorWanted());
}

// AddScroll adds each notch to the scroll value of both sets at once, so two notches of 1 read 2
// in main and game without any Update.
TEST(Input, WheelNotchesLandInBothSets)
{
    FakeSource source;
    Input input(source, {});
    input.AddScroll(1.0f);
    input.AddScroll(1.0f);
    EXPECT_EQ(input.main().scroll.load(), 2.0f);
    EXPECT_EQ(input.game().scroll.load(), 2.0f);
}
