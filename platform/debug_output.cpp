/*
 * Writes log text straight to standard error with write(), looping over partial writes and giving
 * up silently at the first error.
 */
#include "platform/debug_output.h"

#include <cstring>
#include <unistd.h>

namespace platform
{
void DebuggerOutput(const char* text)
{
    size_t left = std::strlen(text);
    while (left > 0)
    {
        ssize_t written = ::write(STDERR_FILENO, text, left);
        if (written <= 0)
            return;
        text += written;
        left -= static_cast<size_t>(written);
    }
}

bool DebuggerOutputIsTerminal()
{
    return ::isatty(STDERR_FILENO) == 1;
}
} // namespace platform
