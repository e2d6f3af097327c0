/*
 * Implements InputSource by forwarding each query straight to the platform layer for the main
 * window; it holds no state, so each call reads the current window, clock, cursor or key table
 * when made.
 */
#include "core/window_input_source.h"

#include "platform/clock.h"
#include "platform/key_table.h"
#include "platform/window.h"

bool WindowInputSource::WindowExists() const
{
    return platform::HasMainWindow();
}

bool WindowInputSource::WindowIsForeground() const
{
    return platform::MainWindowHasFocus();
}

uint64_t WindowInputSource::TimeMs() const
{
    return platform::TickCountMs();
}

void WindowInputSource::ClientSize(int& width, int& height) const
{
    platform::ClientSize(width, height);
}

void WindowInputSource::CursorPosition(int& x, int& y) const
{
    platform::CursorPosition(x, y);
}

bool WindowInputSource::KeyDown(int virtualKey) const
{
    return platform::Keys().ReadAsyncState(virtualKey);
}
