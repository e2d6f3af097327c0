#pragma once

#include "core/input_devices.h"
#include "core/input_source.h"
#include "core/window_input_source.h"

#include <array>
#include <atomic>
#include <memory>
#include <vector>

// Keyboard, mouse and pads for the scripts: a main and a game set of states, one of them current.
// Scripts update the current set once per frame from the logic thread.
class Input
{
public:
    // pads[i] is the pad in slot i, or null. Neither the source nor the pads are owned.
    Input(const InputSource& source, const std::array<GamePad*, kMaxPads>& pads);

    InputDevices& main() { return *main_; }
    InputDevices& game() { return *game_; }
    InputDevices& current() { return *current_.load(); }
    void SetCurrentMain() { current_.store(main_.get()); }
    void SetCurrentGame() { current_.store(game_.get()); }

    // Brings the current set up to date with the keys, the cursor and the pads.
    void Update();
    // Main thread: wheel notches land in both sets.
    void AddScroll(float notches);

    // Whether the main loop should show the cursor: the mouse moved within the last 5000 ms.
    bool cursorWanted() const { return cursorWanted_.load(std::memory_order_relaxed); }

private:
    void PollPad(JoystickState& record, GamePad& pad);

    const InputSource& source_;
    std::array<GamePad*, kMaxPads> pads_;
    std::unique_ptr<InputDevices> main_;
    std::unique_ptr<InputDevices> game_;
    // Chosen by the scripts (logic thread), also read by the main loop.
    std::atomic<InputDevices*> current_;
    std::atomic<bool> cursorWanted_{true};
};

// The engine's input on the main window: its key table, cursor and OIS pads. It is the installed input
// while it lives. The application owns it and lets it go only after the logic thread, which reads it
// every frame, has stopped.
class EngineInput
{
public:
    EngineInput();
    ~EngineInput();
    EngineInput(const EngineInput&) = delete;
    EngineInput& operator=(const EngineInput&) = delete;

private:
    WindowInputSource source_;
    std::vector<std::unique_ptr<GamePad>> pads_;
    std::unique_ptr<Input> input_;
};

// The installed input, null when there is none. Scripts and the window procedure go through it.
Input* CurrentInput();
// Replaces the installed input with one the caller owns (null to clear); for driving the script
// functions over other sources.
void InstallInput(Input* input);
// Main thread: wheel notches from the window procedure, into both sets; nothing without an input.
void AddScrollNotches(float notches);
// Whether the cursor should show; true without an input.
bool InputWantsCursor();
