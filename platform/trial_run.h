#pragma once

#include <functional>

namespace platform
{
enum class TrialOutcome
{
    Succeeded, // the body returned true
    Failed,    // it returned false, crashed, aborted or ran past the time limit
    NotRun,    // no child process could be started
};

// Runs `body` in a throw-away copy of this process and reports how it ended, for work that a library
// may answer by stopping the whole process. The copy shares nothing with this process afterwards; only
// the calling thread exists in it, so the body must not wait on other threads' locks.
TrialOutcome RunTrial(const std::function<bool()>& body, int timeoutMilliseconds);
} // namespace platform
