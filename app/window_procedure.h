#pragma once

#include "platform/window.h"

#include <atomic>
#include <functional>
#include <string>

// Set when the window was closed; the main loop ends on it.
extern std::atomic<bool> g_windowClosed;

// Wheel notches of a wheel delta (120 per notch), truncated toward zero.
int WheelNotches(int wheelDelta);

// Hands a protocol URL from another instance to level sharing; installed by the online services.
void SetProtocolUrlHandler(std::function<void(const std::string&)> handler);

// The main window's procedure. Returns what the message's handling results in (0 where handled).
long WndProc(const platform::WindowMessage& message);
