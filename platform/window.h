#pragma once

#include <functional>
#include <string>

struct SDL_Window;

namespace platform
{
struct Rect
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
};

// What the message pump hands the window procedure, shaped after the messages the shell handles.
enum class MessageType
{
    Close,      // the close button, or SIGINT / SIGTERM
    Destroy,    // the window has been destroyed
    CopyData,   // bytes handed over by another process
    SysKeyDown, // a key pressed with Alt held, or F10
    SysKeyUp,
    SysChar,
    KeyDown,
    KeyUp,
    MouseWheel, // wheelDelta in 1/120 notches, positive away from the user
    FocusGained,
    FocusLost,
};

struct WindowMessage
{
    MessageType type = MessageType::Close;
    int virtualKey = 0;
    int wheelDelta = 0;
    std::string data;
};

using WindowProcedure = std::function<void(const WindowMessage&)>;

// Connects to the display, with the main window's X11 class set to `windowClass`. False without a
// display; everything below then does nothing and reports no window.
bool InitVideo(const char* windowClass);
bool VideoAvailable();
// Creates the main window (hidden until shown) with the given client size and an OpenGL 3.3 core
// context made current on the calling thread. False when the window cannot be made; a window whose
// context cannot be made still counts as made (MainGlContext() is then null).
bool CreateMainWindow(const char* title, int clientWidth, int clientHeight);
// False once the window is destroyed or the display is lost.
bool HasMainWindow();
// True once the connection to the X server broke; the next pump then sends a Close message.
bool DisplayLost();
void ShowMainWindow();
// Hides the window for good; the window and its GL context are freed by ShutdownVideo, after the
// renderer has let go of them.
void DestroyMainWindow();
// Frees the main window and its GL context (after the renderer is gone).
void ShutdownVideo();

SDL_Window* MainWindow();
// The SDL_GLContext of the main window (null when none).
void* MainGlContext();
// X11 id of the main window (0 when none).
unsigned long MainWindowX11Id();

// Takes every pending event: keeps the key table, focus, cursor and client size current, and hands
// each message to the procedure. A close signal arrives as a Close message.
void PumpMessages(const WindowProcedure& procedure);

// Main thread, while the loop cannot pump (a frame waits for the logic thread): takes in what the display
// has sent and tells whether a close is among it or was seen before (the close button, the session's
// quit, SIGINT / SIGTERM). The events stay queued for PumpMessages.
bool ClosePending();

// Whether the main window holds the keyboard focus.
bool MainWindowHasFocus();
void BringMainWindowToFront();
void SetCursorVisible(bool visible);
// Client-area size and the cursor in client coordinates, as of the last pump; readable from any thread.
void ClientSize(int& width, int& height);
void CursorPosition(int& x, int& y);

// Outer placement of the main window (position and size).
Rect MainWindowRect();
// Borderless (true) or with its normal frame and sizing (false).
void SetMainWindowBorderless(bool borderless);
// Bounds of the display holding the main window; false on failure.
bool MainDisplayBounds(Rect& bounds);
void PlaceMainWindow(const Rect& where, bool topMost);
} // namespace platform
