/*
 * Creates and shows the main window; the video layer is set up only on the first call that gets
 * past it, so a retry after a failed window creation skips that step.
 */
#include "app/main_window.h"

#include "platform/message_box.h"
#include "platform/window.h"

bool CreateMainWindow()
{
    static bool classRegistered = false;
    if (!classRegistered)
    {
        if (!platform::InitVideo("ZembroEngine"))
        {
            platform::ShowMessageBox("RegisterClass() failed:  Cannot register window class.", "Error");
            return false;
        }
        classRegistered = true;
    }
    if (!platform::CreateMainWindow("Ravelwick", 1200, 800))
    {
        platform::ShowMessageBox("CreateWindow() failed:  Cannot create a window.", "Error");
        return false;
    }
    platform::ShowMainWindow();
    return true;
}
