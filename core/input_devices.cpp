/*
 * Keeps the key and pad states of one input set. It decodes packed key codes to their slot, steps
 * a pad component's state on each poll, and lets a script use up a press. Keyboard codes index the
 * atomic key table by their low byte. Pad codes go through PadSlot, which refuses other devices,
 * pads that are not active and indices out of range.
 */
#include "core/input_devices.h"

void JoystickState::Init(int padIndex, int physicalAxes, int hatsOnPad, int buttonsOnPad)
{
    active = true;
    pad = padIndex;
    // Each physical axis is split into a positive and a negative half, so a two-axis stick gives
    // four directions.
    axisCount = 2 * physicalAxes;
    hatCount = hatsOnPad;
    buttonCount = buttonsOnPad;
    axes.assign(static_cast<size_t>(axisCount), {0, kKeyUp});
    hats.assign(static_cast<size_t>(hatCount) * 4, kKeyUp);
    buttons.assign(static_cast<size_t>(buttonCount), kKeyUp);
}

int32_t JoystickState::UpdateKeyState(uint32_t code, int32_t old, bool pressed, InputDevices& owner)
{
    if (IsDownState(old))
        return pressed ? kKeyHeld : kKeyReleased;
    if (!pressed)
        return kKeyUp;
    // Compares with the snapshot Input::PollPad takes before polling, while the live fields below
    // are updated.
    if (code == lastPressKeyCopy && now - lastPressTimeCopy < kDoubleTapMs)
    {
        lastPressTime = now;
        lastPressKey = 0;
        // A double tap does not set owner.currentInput.
        return kKeyDoubleTap;
    }
    lastPressKey = code;
    owner.currentInput = code;
    lastPressTime = now;
    return kKeyPressed;
}

int32_t* InputDevices::PadSlot(uint32_t code)
{
    if (code >> 24 != kPadDevice)
        return nullptr;
    // For example, PadCode(1, kPadHat, 17) is 0x02010111: pad 1, kind 1, index 17, which is hat 1,
    // direction 1 (down), stored at hats[5].
    uint32_t padIndex = (code >> 16) & 0xFF;
    if (padIndex >= kMaxPads)
        return nullptr;
    JoystickState& pad = pads[padIndex];
    if (!pad.active)
        return nullptr;
    uint32_t kind = (code >> 8) & 0xFF;
    uint32_t index = code & 0xFF;
    switch (kind)
    {
    case kPadAxis:
        return index < static_cast<uint32_t>(pad.axisCount) ? &pad.axes[index].second : nullptr;
    case kPadHat:
    {
        uint32_t hat = index / 16;
        uint32_t direction = index % 16;
        if (direction >= 4 || hat >= static_cast<uint32_t>(pad.hatCount))
            return nullptr;
        return &pad.hats[hat * 4 + direction];
    }
    case kPadButton:
        return index < static_cast<uint32_t>(pad.buttonCount) ? &pad.buttons[index] : nullptr;
    default:
        return nullptr;
    }
}

int32_t InputDevices::KeyStateOf(uint32_t code) const
{
    // Device bytes 0 and 1 share the keyboard table, read by the low byte only, so codes that
    // differ only in bits 8-23 read the same key.
    if (code >> 24 <= 1)
        return keys[code & 0xFF].load(std::memory_order_relaxed);
    // The const_cast only lets this share PadSlot; nothing is written here.
    const int32_t* slot = const_cast<InputDevices*>(this)->PadSlot(code);
    return slot ? *slot : kKeyUp;
}

void InputDevices::RemoveKeyPress(uint32_t code)
{
    if (code >> 24 <= 1)
    {
        std::atomic<int32_t>& key = keys[code & 0xFF];
        int32_t state = key.load(std::memory_order_relaxed);
        if (state == kKeyPressed || state == kKeyDoubleTap)
            key.store(kKeyHeld, std::memory_order_relaxed);
        return;
    }
    int32_t* slot = PadSlot(code);
    // Only presses become held; a state that is held, released or up is left as it was.
    if (slot && (*slot == kKeyPressed || *slot == kKeyDoubleTap))
        *slot = kKeyHeld;
}
