#include "platform/trial_run.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace platform
{
TrialOutcome RunTrial(const std::function<bool()>& body, int timeoutMilliseconds)
{
    const pid_t child = ::fork();
    if (child < 0)
        return TrialOutcome::NotRun;
    if (child == 0)
    {
        // The copy's complaints (a failed assertion, say) are not this process's to show.
        const int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0)
        {
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
        }
        // _exit: the copy must not run this process's exit handlers or flush its buffers a second time.
        ::_exit(body() ? 0 : 1);
    }

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
    int status = 0;
    for (;;)
    {
        const pid_t done = ::waitpid(child, &status, WNOHANG);
        if (done == child)
            break;
        if (done < 0)
            return TrialOutcome::Failed;
        if (std::chrono::steady_clock::now() >= deadline)
        {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return TrialOutcome::Failed;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? TrialOutcome::Succeeded : TrialOutcome::Failed;
}
} // namespace platform
