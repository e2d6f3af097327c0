#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <utility>
#include <vector>

// Key states as the scripts see them.
enum KeyState : int32_t
{
    kKeyReleased = -1, // went up in this update
    kKeyUp = 0,
    kKeyPressed = 1, // went down in this update
    kKeyHeld = 2,
    kKeyDoubleTap = 3, // went down within 240 ms of the same key's last press
};

constexpr uint64_t kDoubleTapMs = 240;
constexpr int kMaxPads = 8;

// Packed key codes: bits 24-31 the device (0 or 1 keyboard and mouse, 2 pad); for pads bits 16-23 the pad,
// bits 8-15 the component kind, bits 0-7 its index.
constexpr uint32_t kPadDevice = 2;
constexpr uint32_t kPadAxis = 0;
constexpr uint32_t kPadHat = 1;
constexpr uint32_t kPadButton = 2;
constexpr uint32_t PadCode(uint32_t pad, uint32_t kind, uint32_t index)
{
    return (kPadDevice << 24) | (pad << 16) | (kind << 8) | index;
}

inline bool IsDownState(int32_t state)
{
    return state >= kKeyPressed && state <= kKeyDoubleTap;
}

class InputDevices;

// One pad slot's component states.
struct JoystickState
{
    bool active = false;
    int pad = 0;
    std::vector<std::pair<int, int32_t>> axes; // (last accepted magnitude, state), two per physical axis
    std::vector<int32_t> hats;                 // four per hat: up, down, left, right
    std::vector<int32_t> buttons;
    int axisCount = 0; // axis directions: twice the physical axes
    int hatCount = 0;
    int buttonCount = 0;
    uint64_t now = 0;
    uint64_t lastPressTime = 0;
    uint32_t lastPressKey = 0;
    uint64_t lastPressTimeCopy = 0;
    uint32_t lastPressKeyCopy = 0;

    void Init(int padIndex, int physicalAxes, int hatsOnPad, int buttonsOnPad);
    // New state of a component from its old one, counting a press toward double taps.
    int32_t UpdateKeyState(uint32_t code, int32_t old, bool pressed, InputDevices& owner);
};

// One complete set of input states (the engine keeps two: main and game).
class InputDevices
{
public:
    float mouseX = 0.0f;
    float mouseY = 0.0f;
    float previousMouseX = 0.0f;
    float previousMouseY = 0.0f;
    uint64_t now = 0;
    uint64_t lastPressTime = 0;
    uint64_t lastMoveTime = 0;
    uint32_t lastPressKey = 0;
    uint32_t currentInput = 0;
    // Added to by the main thread's wheel messages, read and cleared by the logic thread.
    std::atomic<float> scroll{0.0f};
    // Written by the logic thread's update, also read by the main loop's Alt+F4 test.
    std::array<std::atomic<int32_t>, 256> keys{};
    std::array<JoystickState, kMaxPads> pads{};

    // The state of a packed key code; 0 for codes that address nothing.
    int32_t KeyStateOf(uint32_t code) const;
    // A press (1 or 3) becomes held, so it is seen once only.
    void RemoveKeyPress(uint32_t code);

private:
    // The pad entry a pad code addresses, or null.
    int32_t* PadSlot(uint32_t code);
};
