#pragma once

#include "tests/support/subprocess.h"
#include "tests/support/xvfb.h"

#include <chrono>
#include <string>

// Where a window sits on the display and its size, as xwininfo reports them; -1 where it could not tell.
struct WindowGeometry
{
    int x = -1;
    int y = -1;
    int width = -1;
    int height = -1;
};

WindowGeometry GeometryOf(const Xvfb& xvfb, unsigned long window);

// Polls until the window has the width (and the height, unless it is -1); returns the last geometry seen.
WindowGeometry WaitForWindowSize(const Xvfb& xvfb, unsigned long window, int width, int height,
                                 std::chrono::milliseconds deadline);

// Asks the window to close the way a window manager's close button does (a WM_DELETE_WINDOW message).
// False when the display could not be reached.
bool SendCloseRequest(const Xvfb& xvfb, unsigned long window);

// Another client's small window (xmessage, class name "other") on the display, for taking the focus away.
class OtherWindow
{
public:
    explicit OtherWindow(const Xvfb& xvfb, std::chrono::milliseconds deadline = std::chrono::seconds(15));

    // Its X id; 0 when it did not show up in time.
    unsigned long id() const { return id_; }
    std::string Output() const { return process_.Output(); }

private:
    Subprocess process_;
    unsigned long id_ = 0;
};
