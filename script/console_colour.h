#pragma once

// The console text attributes the script reports switch between. Shown as ANSI colours, and only when the
// log goes to a terminal.
enum class ConsoleColour
{
    Normal = 0x07,
    Grey = 0x08,
    Error = 0x4C,
    Warning = 0x6E,
};

void SetConsoleColour(ConsoleColour colour);
