#pragma once

namespace platform
{
// Where the engine's log goes: standard error, one write per piece so pieces of two threads never tear.
void DebuggerOutput(const char* text);
// True when standard error is a terminal, so ANSI colours are worth sending.
bool DebuggerOutputIsTerminal();
} // namespace platform
