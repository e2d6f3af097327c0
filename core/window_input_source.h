#pragma once

#include "core/input_source.h"

// Input from the main window: its key table, focus, client size and cursor.
class WindowInputSource : public InputSource
{
public:
    bool WindowExists() const override;
    bool WindowIsForeground() const override;
    uint64_t TimeMs() const override;
    void ClientSize(int& width, int& height) const override;
    void CursorPosition(int& x, int& y) const override;
    bool KeyDown(int virtualKey) const override;
};
