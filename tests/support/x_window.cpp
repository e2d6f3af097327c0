/*
 * Inspects and drives windows on a test X server. The command-line X tools run through Xvfb::Run,
 * and close requests go straight to the server through Xlib. Geometry comes from parsing
 * xwininfo's text report. WaitForWindowSize and OtherWindow poll every 50 ms against a
 * steady-clock deadline rather than waiting for events.
 */
#include "tests/support/x_window.h"

#include <X11/Xlib.h>

#include <cstdlib>
#include <thread>

namespace
{
// The number after "<label>:" in xwininfo's report; -1 when absent.
int FieldOf(const std::string& text, const std::string& label)
{
    const size_t at = text.find(label + ":");
    if (at == std::string::npos)
        return -1;
    // atoi starts just past the colon, skips the blanks after it and stops at the first non-digit,
    // so "  Width: 640\n" gives 640.
    return std::atoi(text.c_str() + at + label.size() + 1);
}
} // namespace

WindowGeometry GeometryOf(const Xvfb& xvfb, unsigned long window)
{
    const ProcessResult info = xvfb.Run({"xwininfo", "-id", std::to_string(window)});
    return {FieldOf(info.output, "Absolute upper-left X"), FieldOf(info.output, "Absolute upper-left Y"),
            FieldOf(info.output, "Width"), FieldOf(info.output, "Height")};
}

WindowGeometry WaitForWindowSize(const Xvfb& xvfb, unsigned long window, int width, int height,
                                 std::chrono::milliseconds deadline)
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    auto matches = [&](const WindowGeometry& seen)
    { return seen.width == width && (height < 0 || seen.height == height); };
    WindowGeometry seen = GeometryOf(xvfb, window);
    // The size is checked once before any sleep, so a window that already matches returns at once.
    // Past the deadline, the last geometry seen is returned whether or not it matches.
    while (!matches(seen) && std::chrono::steady_clock::now() < end)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        seen = GeometryOf(xvfb, window);
    }
    return seen;
}

OtherWindow::OtherWindow(const Xvfb& xvfb, std::chrono::milliseconds deadline)
    : process_({"xmessage", "-name", "other", "in front"}, {xvfb.DisplayVariable()})
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (id_ == 0 && std::chrono::steady_clock::now() < end)
    {
        const ProcessResult found = xvfb.Run({"xdotool", "search", "--classname", "^other$"});
        // strtoul gives 0 while xdotool prints no id, so polling goes on until the window is
        // mapped. When there are several matches, only the first id is read.
        id_ = std::strtoul(found.output.c_str(), nullptr, 10);
        if (id_ == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

bool SendCloseRequest(const Xvfb& xvfb, unsigned long window)
{
    Display* display = XOpenDisplay(xvfb.display().c_str());
    if (display == nullptr)
        return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    const bool sent = XSendEvent(display, window, False, NoEventMask, &event) != 0;
    XSync(display, False);
    XCloseDisplay(display);
    return sent;
}
