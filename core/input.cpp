/*
 * Polls the window's keys, cursor and pads into whichever of two InputDevices sets is current. One
 * Input is kept installed behind a global atomic pointer, which the script functions and the
 * window procedure use. Update runs on the logic thread: it always places the cursor relative to
 * the view, but captures pads and steps the keys only while the window is in front, otherwise
 * dropping every key to up. AddScroll comes from the main thread and adds to both sets.
 * EngineInput opens the pads, builds and installs its Input, and on destruction uninstalls it only
 * if it is still the installed one.
 */
#include "core/input.h"

#include "core/debug_stream.h"
#include "core/input_pads.h"
#include "core/view_size.h"
#include "core/window_input_source.h"

#include <algorithm>
#include <vector>

namespace
{
constexpr uint64_t kCursorTimeoutMs = 5000;
// Axis changes of at most this much are ignored; a direction counts as pressed above
// kAxisThreshold.
constexpr int kAxisJitter = 2000;
constexpr int kAxisThreshold = 12000;

std::atomic<Input*> installed{nullptr};
} // namespace

Input::Input(const InputSource& source, const std::array<GamePad*, kMaxPads>& pads)
    : source_(source), pads_(pads), main_(std::make_unique<InputDevices>()),
      game_(std::make_unique<InputDevices>()), current_(main_.get())
{
    for (int i = 0; i < kMaxPads; ++i)
    {
        GamePad* pad = pads_[static_cast<size_t>(i)];
        if (!pad)
            continue;
        // Both sets get the same pad layout, so switching between main and game never meets a pad
        // without slots.
        main_->pads[static_cast<size_t>(i)].Init(i, pad->AxisCount(), pad->HatCount(), pad->ButtonCount());
        game_->pads[static_cast<size_t>(i)].Init(i, pad->AxisCount(), pad->HatCount(), pad->ButtonCount());
    }
}

void Input::Update()
{
    InputDevices& in = current();
    bool exists = source_.WindowExists();
    bool live = exists && source_.WindowIsForeground();
    in.currentInput = 0;
    in.now = source_.TimeMs();

    if (exists)
    {
        int width = 0;
        int height = 0;
        source_.ClientSize(width, height);
        const ViewSize view = ComputeViewSize(static_cast<uint32_t>(std::max(width, 0)),
                                              static_cast<uint32_t>(std::max(height, 0)));
        const int viewWidth = static_cast<int>(view.width);
        const int viewHeight = static_cast<int>(view.height);
        int cursorX = 0;
        int cursorY = 0;
        source_.CursorPosition(cursorX, cursorY);
        // The cursor is shifted by half the margin between the client area and the view. For
        // example, a 1000-wide window with an 800-wide view moves x left by 100.
        in.mouseX = static_cast<float>(cursorX - (width - viewWidth) / 2);
        in.mouseY = static_cast<float>(cursorY - (height - viewHeight) / 2);
        float dx = in.mouseX - in.previousMouseX;
        float dy = in.mouseY - in.previousMouseY;
        // Moves whose squared length is 1.5 or less (about 1.2 pixels) do not count, so tiny
        // jitter does not keep the cursor shown.
        if (dx * dx + dy * dy > 1.5f)
        {
            in.lastMoveTime = in.now;
            cursorWanted_.store(true, std::memory_order_relaxed);
        }
        in.previousMouseX = in.mouseX;
        in.previousMouseY = in.mouseY;
    }
    // Checked even without a window, so the cursor hides 5000 ms after the last counted move.
    if (in.now - in.lastMoveTime > kCursorTimeoutMs)
        cursorWanted_.store(false, std::memory_order_relaxed);

    if (!live)
    {
        // Keys go straight to up, without passing through released, and no pads are polled.
        for (auto& key : in.keys)
            key.store(kKeyUp, std::memory_order_relaxed);
        return;
    }

    // Double taps are judged against the last press as it stood before this update. Two different
    // keys going down in the same update therefore cannot double-tap each other.
    uint32_t lastKey = in.lastPressKey;
    uint64_t lastTime = in.lastPressTime;
    for (int i = 0; i < kMaxPads; ++i)
    {
        GamePad* pad = pads_[static_cast<size_t>(i)];
        if (!pad)
            continue;
        pad->Capture();
        PollPad(in.pads[static_cast<size_t>(i)], *pad);
    }
    // Code 0 is skipped. A key that was down becomes held or released; a key that was up or
    // released becomes up or a new press.
    for (int code = 1; code < 256; ++code)
    {
        std::atomic<int32_t>& key = in.keys[static_cast<size_t>(code)];
        int32_t state = key.load(std::memory_order_relaxed);
        bool down = source_.KeyDown(code);
        if (IsDownState(state))
        {
            key.store(down ? kKeyHeld : kKeyReleased, std::memory_order_relaxed);
            continue;
        }
        if (!down)
        {
            key.store(kKeyUp, std::memory_order_relaxed);
            continue;
        }
        // A second press of the same code within 240 ms is a double tap. Clearing lastPressKey
        // makes a third quick press a plain press again, and double taps never set currentInput.
        if (static_cast<uint32_t>(code) == lastKey && in.now - lastTime < kDoubleTapMs)
        {
            key.store(kKeyDoubleTap, std::memory_order_relaxed);
            in.lastPressKey = 0;
        }
        else
        {
            key.store(kKeyPressed, std::memory_order_relaxed);
            in.lastPressKey = static_cast<uint32_t>(code);
            in.currentInput = static_cast<uint32_t>(code);
        }
        // Both kinds of press restart the double-tap clock.
        in.lastPressTime = in.now;
    }
}

void Input::PollPad(JoystickState& record, GamePad& pad)
{
    record.now = source_.TimeMs();
    if (!record.active)
        return;
    // As with the keyboard, presses are compared with a snapshot taken before this poll.
    record.lastPressKeyCopy = record.lastPressKey;
    record.lastPressTimeCopy = record.lastPressTime;
    uint32_t padIndex = static_cast<uint32_t>(record.pad);

    for (int i = 0; i < record.axisCount; ++i)
    {
        // Each physical axis gives two directions: even i is its positive half and odd i its
        // negative half as a magnitude. For example, value -20000 gives 0 for direction 2a and
        // 20000 for 2a+1.
        int value = pad.Axis(i / 2);
        int raw = i % 2 == 0 ? (value > 0 ? value : 0) : (value < 0 ? -value : 0);
        auto& [stored, state] = record.axes[static_cast<size_t>(i)];
        int change = raw - stored;
        bool pressed;
        // The stored magnitude only moves on a change of more than 2000. So from a stored 11000, a
        // raw 12500 stays unpressed (a change of 1500) until raw passes 13000.
        if (change > kAxisJitter || change < -kAxisJitter)
        {
            stored = raw;
            pressed = raw > kAxisThreshold;
        }
        else
        {
            pressed = stored > kAxisThreshold;
        }
        state = record.UpdateKeyState(PadCode(padIndex, kPadAxis, static_cast<uint32_t>(i)), state, pressed,
                                      current());
    }
    static constexpr unsigned kDirections[4] = {GamePad::kHatUp, GamePad::kHatDown, GamePad::kHatLeft,
                                                GamePad::kHatRight};
    for (int h = 0; h < record.hatCount; ++h)
    {
        unsigned bits = pad.Hat(h);
        for (int d = 0; d < 4; ++d)
        {
            int32_t& state = record.hats[static_cast<size_t>(h * 4 + d)];
            // Hat directions are numbered 16 apart for each hat, which InputDevices::PadSlot
            // decodes as index / 16 and index % 16.
            uint32_t code = PadCode(padIndex, kPadHat, static_cast<uint32_t>(16 * h + d));
            state = record.UpdateKeyState(code, state, (bits & kDirections[d]) != 0, current());
        }
    }
    for (int b = 0; b < record.buttonCount; ++b)
    {
        int32_t& state = record.buttons[static_cast<size_t>(b)];
        uint32_t code = PadCode(padIndex, kPadButton, static_cast<uint32_t>(b));
        state = record.UpdateKeyState(code, state, pad.Button(b), current());
    }
}

void Input::AddScroll(float notches)
{
    // Both sets accumulate, so whichever set is current when scroll is next read sees the wheel.
    main_->scroll.fetch_add(notches);
    game_->scroll.fetch_add(notches);
}

Input* CurrentInput()
{
    return installed;
}

void InstallInput(Input* input)
{
    installed = input;
}

EngineInput::EngineInput() : pads_(OpenGamePads())
{
    std::array<GamePad*, kMaxPads> slots{};
    for (size_t i = 0; i < pads_.size() && i < slots.size(); ++i)
        slots[i] = pads_[i].get();
    input_ = std::make_unique<Input>(source_, slots);
    installed = input_.get();
}

EngineInput::~EngineInput()
{
    Input* mine = input_.get();
    // Clears the global only if it still points to this input, so an input installed later with
    // InstallInput stays in place.
    installed.compare_exchange_strong(mine, nullptr);
}

void AddScrollNotches(float notches)
{
    if (Input* input = installed.load())
        input->AddScroll(notches);
}

bool InputWantsCursor()
{
    Input* input = installed.load();
    // Without an input the cursor is shown.
    return input ? input->cursorWanted() : true;
}
