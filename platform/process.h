#pragma once

#include <filesystem>
#include <string_view>

namespace platform
{
// Full path of the running executable; empty when it cannot be read.
std::filesystem::path ExecutablePath();
// True while a debugger (any tracer) is attached to this process.
bool DebuggerAttached();
// The TracerPid field of a /proc/<pid>/status text; 0 when absent or unreadable.
long TracerPidFromStatus(std::string_view status);

// SIGINT and SIGTERM from now on only set a flag that the message pump turns into a close message.
void InstallCloseSignalHandlers();
// True once SIGINT or SIGTERM has arrived.
bool CloseSignalReceived();
// A write past the file-size limit (ulimit -f) then fails like one to a full disk, instead of ending the
// program by SIGXFSZ.
void IgnoreFileSizeSignal();
} // namespace platform
