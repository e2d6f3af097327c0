/*
 * Switches the debugger output's text colour with ANSI escape sequences, and does nothing when
 * that output is not a terminal.
 */
#include "script/console_colour.h"

#include "platform/debug_output.h"

void SetConsoleColour(ConsoleColour colour)
{
    // Otherwise the escape bytes would show up as raw text in the log.
    if (!platform::DebuggerOutputIsTerminal())
        return;
    switch (colour)
    {
    case ConsoleColour::Normal:
        // Each sequence begins with 0 so that earlier attributes are reset before the new colours
        // are set.
        platform::DebuggerOutput("\x1b[0m");
        break;
    case ConsoleColour::Grey:
        platform::DebuggerOutput("\x1b[0;90m");
        break;
    case ConsoleColour::Error:
        platform::DebuggerOutput("\x1b[0;91;41m");
        break;
    case ConsoleColour::Warning:
        platform::DebuggerOutput("\x1b[0;93;43m");
        break;
    }
}
