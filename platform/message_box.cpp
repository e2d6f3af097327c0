#include "platform/message_box.h"

#include "platform/debug_output.h"
#include "platform/window.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>

namespace platform
{
void ShowMessageBox(const std::string& text, const std::string& caption)
{
    DebuggerOutput((caption + ": " + text + "\n").c_str());
    const char* quiet = std::getenv("RAVELWICK_NO_MESSAGE_BOXES");
    if (quiet && std::strcmp(quiet, "0") != 0)
        return;
    // Without a video connection the box could not show and might wait on nothing.
    if (!VideoAvailable())
        return;
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption.c_str(), text.c_str(), MainWindow());
}
} // namespace platform
