/*
 * Collects process helpers for Linux: the executable path and tracer status read from /proc/self,
 * SIGINT/SIGTERM handlers that only record a flag, and ignoring SIGXFSZ.
 */
#include "platform/process.h"

#include <signal.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace platform
{
namespace
{
// Set by the signal handler on the main thread and read by the others: a lock-free atomic is safe in both.
std::atomic<int> closeSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);

void OnCloseSignal(int)
{
    closeSignal.store(1, std::memory_order_relaxed);
}
} // namespace

std::filesystem::path ExecutablePath()
{
    std::error_code failed;
    std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", failed);
    return failed ? std::filesystem::path{} : path;
}

long TracerPidFromStatus(std::string_view status)
{
    constexpr std::string_view field = "TracerPid:";
    size_t at = status.find(field);
    // The field must start a line, so a match inside another field's text is not taken. For
    // example, "TracerPid:\t1234" yields 1234.
    if (at == std::string_view::npos || (at != 0 && status[at - 1] != '\n'))
        return 0;
    // At most 32 characters after the colon are copied into a terminated string for strtol, which
    // skips the leading tab itself.
    std::string rest(status.substr(at + field.size(), 32));
    char* end = nullptr;
    long pid = std::strtol(rest.c_str(), &end, 10);
    // No digits, or a negative value, read as 0, meaning no tracer.
    return end == rest.c_str() || pid < 0 ? 0 : pid;
}

bool DebuggerAttached()
{
    std::ifstream in("/proc/self/status");
    std::ostringstream text;
    text << in.rdbuf();
    return TracerPidFromStatus(text.str()) != 0;
}

void InstallCloseSignalHandlers()
{
    struct sigaction action = {};
    action.sa_handler = OnCloseSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART resumes interrupted system calls where the kernel allows, so the signal leaves
    // only the flag behind.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool CloseSignalReceived()
{
    return closeSignal.load(std::memory_order_relaxed) != 0;
}

void IgnoreFileSizeSignal()
{
    struct sigaction action = {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    sigaction(SIGXFSZ, &action, nullptr);
}
} // namespace platform
