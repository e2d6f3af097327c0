/*
 * Switches the main window between borderless full screen over the display and its saved windowed
 * rectangle, acting only when the wanted state differs from the one last applied.
 */
#include "app/fullscreen.h"

#include "platform/clock.h"
#include "platform/process.h"
#include "platform/window.h"

namespace
{
bool fullscreenApplied = false;
platform::Rect savedRect;
} // namespace

void UpdateFullscreenWindow(AppFlags& flags)
{
    bool wanted = flags.fullscreenWanted.load() && !platform::DebuggerAttached();
    if (!platform::MainWindowHasFocus())
    {
        // While the window is in the background, each call also costs a 30 ms sleep and treats
        // full screen as unwanted.
        platform::SleepMs(30);
        wanted = false;
    }
    if (wanted == fullscreenApplied)
        return;
    if (wanted)
    {
        fullscreenApplied = true;
        // Saved before borderless is set, so leaving full screen restores the windowed size and
        // place.
        savedRect = platform::MainWindowRect();
        platform::SetMainWindowBorderless(true);
        platform::Rect display;
        if (!platform::MainDisplayBounds(display))
            return;
        platform::PlaceMainWindow(display, true);
    }
    else
    {
        fullscreenApplied = false;
        platform::SetMainWindowBorderless(false);
        platform::PlaceMainWindow(savedRect, false);
    }
}
