#pragma once

#include <cstdint>

// What input reads from the window system: the main thread keeps it current, the logic thread reads it.
class InputSource
{
public:
    virtual ~InputSource() = default;
    virtual bool WindowExists() const = 0;
    virtual bool WindowIsForeground() const = 0;
    // Milliseconds of a steady clock.
    virtual uint64_t TimeMs() const = 0;
    virtual void ClientSize(int& width, int& height) const = 0;
    // The cursor in client coordinates.
    virtual void CursorPosition(int& x, int& y) const = 0;
    // The asynchronous state of the key or mouse button with this virtual-key code: down now, or pressed
    // since the previous read of that code (a read clears that mark, as the window system's does).
    virtual bool KeyDown(int virtualKey) const = 0;
};

// One game pad, polled on the logic thread.
class GamePad
{
public:
    // Hat direction bits.
    static constexpr unsigned kHatUp = 1;
    static constexpr unsigned kHatDown = 2;
    static constexpr unsigned kHatLeft = 4;
    static constexpr unsigned kHatRight = 8;

    virtual ~GamePad() = default;
    virtual int AxisCount() const = 0;
    virtual int HatCount() const = 0;
    virtual int ButtonCount() const = 0;
    // Reads the device's current state; the getters below report it.
    virtual void Capture() = 0;
    // Absolute position, about -32768 to 32767.
    virtual int Axis(int axis) const = 0;
    virtual unsigned Hat(int hat) const = 0;
    virtual bool Button(int button) const = 0;
};
