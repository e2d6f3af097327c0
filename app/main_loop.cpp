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
#include "online/single_instance.h"
#include "online/url_protocol.h"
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

std::string CommandLineOf(int argc, const char* const* argv)
{
    std::string commandLine;
    for (int i = 1; i < argc; ++i)
    {
        if (i > 1)
            commandLine += ' ';
        commandLine += '"' + std::string(argv[i]) + '"';
    }
    return commandLine;
}

namespace
{
// What later starts handed over since the last pass: each brings the window to the front, and a
// non-empty one goes to the window procedure as carried data, as a message from another process would.
void DeliverForwardedCommandLines(platform::InstanceListener* listener)
{
    if (!listener)
        return;
    for (std::string& commandLine : listener->TakeFrames())
    {
        platform::BringMainWindowToFront();
        if (commandLine.empty())
            continue;
        platform::WindowMessage message;
        message.type = platform::MessageType::CopyData;
        message.data = std::move(commandLine);
        WndProc(message);
    }
}
} // namespace

int RunMainLoop(const std::string& commandLine, int /*showCommand*/)
{
    platform::InstallCloseSignalHandlers();
    platform::IgnoreFileSizeSignal();
    qoSrand(static_cast<unsigned>(platform::TickCountMs()));
    std::string command = commandLine;
    RegisterUrlProtocol();
    std::unique_ptr<platform::InstanceLock> instanceLock;
    if (!AcquireSingleInstanceMutex(instanceLock))
    {
        // An empty command line only brings the running instance's window to the front.
        ForwardUrlToRunningInstance(command);
        return 0;
    }

    auto app = std::make_unique<Ravelwick>();
    AppFlags& flags = app->impl().flags();
    ProtocolUrlQueue& protocolUrls = app->impl().protocolUrls();
    CreateMainWindow();
    // Later starts can reach us from here on, as they find the window once it exists.
    std::unique_ptr<platform::InstanceListener> listener = ListenForForwardedUrls();
    SetProtocolUrlHandler([&protocolUrls](const std::string& url) { HandleProtocolUrl(url, protocolUrls); });
    app->impl().renderer().UpdateClientSize();
    app->Initialise();

    platform::BringMainWindowToFront();
    UpdateFullscreenWindow(flags);
    platform::BringMainWindowToFront();
    if (!command.empty())
        HandleProtocolUrl(command, protocolUrls);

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
        DeliverForwardedCommandLines(listener.get());
        timer.EndPass();
        UpdateFullscreenWindow(flags);
        if (g_windowClosed)
            break;
    }

    // A frame the scripts never finish is stopped now rather than waited for.
    app->impl().RequestQuit();
    app->impl().logicThread().Stop();
    SetProtocolUrlHandler(nullptr);
    listener.reset();
    app.reset();
    platform::ShutdownVideo();
    return 0;
}
