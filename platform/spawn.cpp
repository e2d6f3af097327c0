/*
 * Starts a program with posix_spawnp and reaps it on a detached thread, so the caller never blocks
 * on the child.
 */
#include "platform/spawn.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <system_error>
#include <thread>

extern char** environ;

namespace platform
{
bool SpawnDetached(const std::vector<std::string>& argv)
{
    if (argv.empty())
        return false;
    // posix_spawnp takes an array of non-const char pointers, so the arguments are copied into
    // strings that can lend mutable pointers. The array ends with the null pointer the call
    // requires.
    std::vector<std::string> args = argv;
    std::vector<char*> pointers;
    for (std::string& arg : args)
        pointers.push_back(arg.data());
    pointers.push_back(nullptr);
    pid_t child = -1;
    if (::posix_spawnp(&child, pointers[0], nullptr, nullptr, pointers.data(), environ) != 0)
        return false;
    // Without a wait the child would stay a zombie until this process ends.
    std::thread(
        [child]
        {
            int status = 0;
            // Retried only on EINTR. Any other error ends the thread.
            while (::waitpid(child, &status, 0) < 0 && errno == EINTR)
            {
            }
        })
        .detach();
    return true;
}
} // namespace platform
