#include "platform/window.h"

#include "platform/debug_output.h"
#include "platform/key_map.h"
#include "platform/key_table.h"
#include "platform/process.h"
#include "platform/virtual_keys.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <atomic>
#include <cmath>

namespace platform
{
namespace
{
// The one main window; SDL allows its video calls on the main thread only, so only the atomics below
// are read elsewhere.
struct MainWindowState
{
    bool video = false;
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    std::atomic<bool> closed{false};
    bool closeSignalSent = false;
    // A close event has reached the queue (seen by the event watch as it is queued).
    std::atomic<bool> closeQueued{false};
    // The X server went away; nothing may talk to it again.
    std::atomic<bool> displayLost{false};
    bool displayLossSent = false;
    std::atomic<bool> focused{false};
    std::atomic<int> clientWidth{0};
    std::atomic<int> clientHeight{0};
    std::atomic<int> cursorX{0};
    std::atomic<int> cursorY{0};
};

MainWindowState& State()
{
    static MainWindowState state;
    return state;
}

void RefreshClientSize()
{
    MainWindowState& s = State();
    int w = 0;
    int h = 0;
    if (s.window)
        SDL_GetWindowSize(s.window, &w, &h);
    s.clientWidth.store(w, std::memory_order_relaxed);
    s.clientHeight.store(h, std::memory_order_relaxed);
}

void LoseFocus()
{
    State().focused.store(false, std::memory_order_relaxed);
    Keys().Clear();
}

WindowMessage Message(MessageType type)
{
    WindowMessage message;
    message.type = type;
    return message;
}

bool AltHeld()
{
    return Keys().IsDown(vk::Menu);
}

// Xlib would end the process here, with the logic thread still running on objects the exit frees.
// Returning instead leaves every later call on this display failing at once, and the lost display
// ends the game the way a close does.
void OnDisplayLost(Display*, void*)
{
    MainWindowState& s = State();
    s.displayLost.store(true);
    s.closeQueued.store(true);
}

// Xlib's own handler would exit before the exit handler below is asked; the pump reports the loss.
int OnIOError(Display*)
{
    return 0;
}

void WatchForDisplayLoss(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 || !info.info.x11.display)
        return;
    XSetIOErrorHandler(OnIOError);
    // Other connections keep Xlib's exit handler, which ends the process as before.
    XSetIOErrorExitHandler(info.info.x11.display, OnDisplayLost, nullptr);
}

int WatchForClose(void*, SDL_Event* event)
{
    if (event->type == SDL_QUIT ||
        (event->type == SDL_WINDOWEVENT && event->window.event == SDL_WINDOWEVENT_CLOSE))
        State().closeQueued.store(true);
    return 1;
}
} // namespace

bool InitVideo(const char* windowClass)
{
    MainWindowState& s = State();
    if (s.video)
        return true;
    // SDL reads the X11 class from this variable when the video driver starts.
    SDL_setenv("SDL_VIDEO_X11_WMCLASS", windowClass, 1);
    // Our own handlers turn SIGINT/SIGTERM into a close message.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Alt+Tab away must not minimise a full-screen game window.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return false;
    SDL_AddEventWatch(WatchForClose, nullptr);
    s.video = true;
    return true;
}

bool VideoAvailable()
{
    return State().video;
}

bool CreateMainWindow(const char* title, int clientWidth, int clientHeight)
{
    MainWindowState& s = State();
    if (!s.video || s.window)
        return false;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    s.window = SDL_CreateWindow(title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, clientWidth,
                                clientHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
    if (!s.window)
        return false;
    WatchForDisplayLoss(s.window);
    s.context = SDL_GL_CreateContext(s.window);
    if (s.context)
        SDL_GL_MakeCurrent(s.window, s.context);
    s.closed = false;
    RefreshClientSize();
    return true;
}

bool HasMainWindow()
{
    return State().window != nullptr && !State().closed && !State().displayLost;
}

bool DisplayLost()
{
    return State().displayLost.load();
}

void ShowMainWindow()
{
    if (HasMainWindow())
    {
        SDL_ShowWindow(State().window);
        RefreshClientSize();
    }
}

void DestroyMainWindow()
{
    MainWindowState& s = State();
    if (!s.window || s.closed)
        return;
    // Hiding waits for the server to confirm, which a lost server never does.
    if (!s.displayLost)
        SDL_HideWindow(s.window);
    s.closed = true;
    LoseFocus();
}

void ShutdownVideo()
{
    MainWindowState& s = State();
    // Without a display the window and its context cannot be asked to go; the process end frees them.
    if (s.context && !s.displayLost)
        SDL_GL_DeleteContext(s.context);
    if (s.window && !s.displayLost)
        SDL_DestroyWindow(s.window);
    s.context = nullptr;
    s.window = nullptr;
    // The video subsystem, and with it the GL driver, stays loaded until the process ends: unloading
    // gains nothing at exit and leaves the driver's own process-lifetime allocations without a name.
}

SDL_Window* MainWindow()
{
    return State().window;
}

void* MainGlContext()
{
    return State().context;
}

unsigned long MainWindowX11Id()
{
    SDL_Window* window = State().window;
    if (!window)
        return 0;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return 0;
    return static_cast<unsigned long>(info.info.x11.window);
}

void PumpMessages(const WindowProcedure& procedure)
{
    MainWindowState& s = State();
    if (CloseSignalReceived() && !s.closeSignalSent)
    {
        s.closeSignalSent = true;
        procedure(Message(MessageType::Close));
    }
    if (s.displayLost)
    {
        if (!s.displayLossSent)
        {
            s.displayLossSent = true;
            DebuggerOutput("Lost the connection to the display; closing.\n");
            LoseFocus();
            procedure(Message(MessageType::Close));
        }
        return;
    }
    if (!s.video)
        return;
    SDL_Event event;
    while (SDL_PollEvent(&event))
    {
        WindowMessage message;
        switch (event.type)
        {
        case SDL_QUIT:
            // Sent after the last window closed, or by the session manager: treat like the close button.
            if (!s.closed)
                procedure(Message(MessageType::Close));
            break;
        case SDL_WINDOWEVENT:
            switch (event.window.event)
            {
            case SDL_WINDOWEVENT_CLOSE:
                procedure(Message(MessageType::Close));
                break;
            case SDL_WINDOWEVENT_FOCUS_GAINED:
                s.focused.store(true, std::memory_order_relaxed);
                procedure(Message(MessageType::FocusGained));
                break;
            case SDL_WINDOWEVENT_FOCUS_LOST:
                LoseFocus();
                procedure(Message(MessageType::FocusLost));
                break;
            case SDL_WINDOWEVENT_SIZE_CHANGED:
            case SDL_WINDOWEVENT_RESIZED:
            case SDL_WINDOWEVENT_RESTORED:
            case SDL_WINDOWEVENT_MAXIMIZED:
                RefreshClientSize();
                break;
            default:
                break;
            }
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
        {
            bool down = event.type == SDL_KEYDOWN;
            message.virtualKey = VirtualKeyOfScancode(event.key.keysym.scancode);
            Keys().Set(message.virtualKey, down);
            // As on the desktop the shell came from, keys with Alt held (and F10) are system keys.
            bool system = AltHeld() || message.virtualKey == vk::F10 || message.virtualKey == vk::LeftMenu ||
                          message.virtualKey == vk::RightMenu;
            if (system)
                message.type = down ? MessageType::SysKeyDown : MessageType::SysKeyUp;
            else
                message.type = down ? MessageType::KeyDown : MessageType::KeyUp;
            procedure(message);
            break;
        }
        case SDL_TEXTINPUT:
            if (AltHeld())
                procedure(Message(MessageType::SysChar));
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            Keys().Set(VirtualKeyOfMouseButton(event.button.button), event.type == SDL_MOUSEBUTTONDOWN);
            s.cursorX.store(event.button.x, std::memory_order_relaxed);
            s.cursorY.store(event.button.y, std::memory_order_relaxed);
            break;
        case SDL_MOUSEMOTION:
            s.cursorX.store(event.motion.x, std::memory_order_relaxed);
            s.cursorY.store(event.motion.y, std::memory_order_relaxed);
            break;
        case SDL_MOUSEWHEEL:
        {
            float notches = event.wheel.preciseY;
            if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
                notches = -notches;
            message.type = MessageType::MouseWheel;
            message.wheelDelta = static_cast<int>(std::lround(notches * 120.0f));
            procedure(message);
            break;
        }
        default:
            break;
        }
    }
}

bool ClosePending()
{
    MainWindowState& s = State();
    if (s.video && !s.displayLost)
        SDL_PumpEvents();
    return s.closeQueued.load() || CloseSignalReceived();
}

bool MainWindowHasFocus()
{
    return HasMainWindow() && State().focused.load(std::memory_order_relaxed);
}

void BringMainWindowToFront()
{
    if (!HasMainWindow())
        return;
    SDL_RaiseWindow(State().window);
    SDL_SetWindowInputFocus(State().window);
}

void SetCursorVisible(bool visible)
{
    if (State().video && !State().displayLost)
        SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

void ClientSize(int& width, int& height)
{
    width = State().clientWidth.load(std::memory_order_relaxed);
    height = State().clientHeight.load(std::memory_order_relaxed);
}

void CursorPosition(int& x, int& y)
{
    x = State().cursorX.load(std::memory_order_relaxed);
    y = State().cursorY.load(std::memory_order_relaxed);
}

Rect MainWindowRect()
{
    Rect rect;
    if (!HasMainWindow())
        return rect;
    int x = 0, y = 0, w = 0, h = 0;
    SDL_GetWindowPosition(State().window, &x, &y);
    SDL_GetWindowSize(State().window, &w, &h);
    return Rect{x, y, x + w, y + h};
}

void SetMainWindowBorderless(bool borderless)
{
    if (!HasMainWindow())
        return;
    SDL_SetWindowBordered(State().window, borderless ? SDL_FALSE : SDL_TRUE);
    SDL_SetWindowResizable(State().window, borderless ? SDL_FALSE : SDL_TRUE);
}

bool MainDisplayBounds(Rect& bounds)
{
    if (!HasMainWindow())
        return false;
    int display = SDL_GetWindowDisplayIndex(State().window);
    SDL_Rect r;
    if (display < 0 || SDL_GetDisplayBounds(display, &r) != 0)
        return false;
    bounds = Rect{r.x, r.y, r.x + r.w, r.y + r.h};
    return true;
}

void PlaceMainWindow(const Rect& where, bool topMost)
{
    if (!HasMainWindow())
        return;
    SDL_Window* window = State().window;
    SDL_SetWindowAlwaysOnTop(window, topMost ? SDL_TRUE : SDL_FALSE);
    SDL_SetWindowPosition(window, where.left, where.top);
    SDL_SetWindowSize(window, where.width(), where.height());
    SDL_ShowWindow(window);
    RefreshClientSize();
}
} // namespace platform
