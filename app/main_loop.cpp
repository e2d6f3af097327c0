#include "app/main_loop.h"

#include "app/fullscreen.h"
#include "app/main_window.h"
#include "app/ravelwick.h"
#include "app/thread_logic.h"
#include "app/window_procedure.h"
#include "core/frame_timer.h"
#include "core/input.h"
#include "core/random.h"
#include "graphics/renderer.h"
#include "platform/clock.h"
#include "platform/process.h"
#include "platform/virtual_keys.h"
#include "platform/window.h"

#include <memory>

bool AltF4Held(const InputDevices& input)
{
    bool alt = IsDownState(input.KeyStateOf(vk::LeftMenu)) || IsDownState(input.KeyStateOf(vk::RightMenu));
    return alt && IsDownState(input.KeyStateOf(vk::F4));
}

int RunMainLoop(const std::string& commandLine, int /*showCommand*/)
{
    platform::InstallCloseSignalHandlers();
    qoSrand(static_cast<unsigned>(platform::TickCountMs()));
    std::string command = commandLine;
    // The URL protocol registration and the single-instance check come here.

    auto app = std::make_unique<Ravelwick>();
    AppFlags& flags = app->impl().flags();
    CreateMainWindow();
    app->impl().renderer().UpdateClientSize();
    app->Initialise();

    platform::BringMainWindowToFront();
    UpdateFullscreenWindow(flags);
    platform::BringMainWindowToFront();
    // A command line, when given, goes to the protocol URL handler here.

    FrameTimer timer(platform::PerformanceCounter, platform::PerformanceFrequency());
    bool cursorShown = true;
    for (;;)
    {
        Input* input = CurrentInput();
        if (g_windowClosed || flags.quit || (input && AltF4Held(input->current())))
            break;
        if (!platform::MainWindowHasFocus())
        {
            platform::SleepMs(30);
            timer.set_timeStep(0.0f);
        }
        if (!app->Frame(timer.timeStep()))
            break;
        bool cursorWanted = InputWantsCursor();
        if (cursorWanted != cursorShown)
        {
            platform::SetCursorVisible(cursorWanted);
            cursorShown = cursorWanted;
        }
        platform::PumpMessages([](const platform::WindowMessage& message) { WndProc(message); });
        timer.EndPass();
        UpdateFullscreenWindow(flags);
        if (g_windowClosed)
            break;
    }

    app->impl().logicThread().Stop();
    app.reset();
    platform::ShutdownVideo();
    return 0;
}
