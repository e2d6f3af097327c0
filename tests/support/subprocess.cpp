/*
 * Starts a child with posix_spawnp, with its stdin from /dev/null and its stdout and stderr both
 * sent into one pipe; a reader thread drains that pipe into output_ under outputLock_. Reap
 * collects the exit status once, through waitpid, into result_, and Running, Wait and the
 * destructor all go through it. Wait polls Reap until the deadline and kills the child on timeout.
 * It then sets childEnded_ so the reader stops at its next quiet poll, joins the reader and copies
 * the output.
 */
#include "tests/support/subprocess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

extern char** environ;

namespace
{
std::string_view KeyOf(std::string_view entry)
{
    // An entry without '=' counts as a key in full.
    return entry.substr(0, entry.find('='));
}

// This process's environment with the overrides on top; of two overrides of one key the later wins.
std::vector<std::string> MergedEnvironment(const std::vector<std::string>& overrides)
{
    // Every existing entry with the same key is replaced in place, e.g. override "A=2" turns "A=1"
    // into "A=2" in its old position, while a new key is appended at the end.
    std::vector<std::string> merged;
    for (char** entry = environ; *entry; ++entry)
        merged.emplace_back(*entry);
    for (const std::string& own : overrides)
    {
        bool replaced = false;
        for (std::string& existing : merged)
        {
            if (KeyOf(existing) == KeyOf(own))
            {
                existing = own;
                replaced = true;
            }
        }
        if (!replaced)
            merged.push_back(own);
    }
    return merged;
}

std::vector<char*> Pointers(std::vector<std::string>& strings)
{
    // The pointers point into `strings`, which must outlive them unchanged; the null entry ends
    // the array, as exec expects.
    std::vector<char*> pointers;
    for (std::string& s : strings)
        pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}
} // namespace

Subprocess::Subprocess(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                       const std::filesystem::path& cwd, int passFd)
{
    int fds[2];
    // O_CLOEXEC keeps both pipe ends out of the child except through the dup2 actions below; an
    // empty argv or a failed pipe leaves the object not started, with no message.
    if (argv.empty() || ::pipe2(fds, O_CLOEXEC) != 0)
        return;
    std::vector<std::string> args = argv;
    std::vector<std::string> environment = MergedEnvironment(env);
    std::vector<char*> argp = Pointers(args);
    std::vector<char*> envp = Pointers(environment);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    if (passFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, passFd, 3);
    if (!cwd.empty())
        posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    // A child of its own process group, so a terminal's Ctrl+C reaches only the test.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // SETSIGMASK with an empty set unblocks every signal in the child, whatever this process has
    // blocked.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK);
    // Group 0 means a new group whose id is the child's pid.
    posix_spawnattr_setpgroup(&attributes, 0);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);

    pid_t pid = -1;
    // posix_spawnp searches PATH for argv[0] and returns an error number instead of setting errno.
    int failed = ::posix_spawnp(&pid, argp[0], &actions, &attributes, argp.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    // The parent no longer holds the write end, so the pipe reaches end of file only once the
    // child and its descendants close it; on failure the message becomes the output Wait returns,
    // with started still false.
    if (failed != 0)
    {
        ::close(fds[0]);
        output_ = std::string("could not start ") + argv[0] + ": " + std::strerror(failed) + "\n";
        return;
    }
    pid_ = pid;
    readFd_ = fds[0];
    result_.started = true;
    reader_ = std::thread([this] { ReadLoop(); });
}

Subprocess::~Subprocess()
{
    if (pid_ > 0 && !reaped_)
    {
        ::kill(pid_, SIGKILL);
        // The child is killed and reaped first; childEnded_ then lets the reader leave at its next
        // quiet poll, and the descriptor is closed only after the join.
        Reap(true);
    }
    childEnded_ = true;
    if (reader_.joinable())
        reader_.join();
    if (readFd_ >= 0)
        ::close(readFd_);
}

void Subprocess::ReadLoop()
{
    // Grandchildren may hold the pipe open, so after the child has ended stop at the first quiet spell.
    char buffer[4096];
    for (;;)
    {
        pollfd entry{readFd_, POLLIN, 0};
        // The 50 ms timeout keeps the loop rechecking childEnded_ while no data comes.
        int ready = ::poll(&entry, 1, 50);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
        {
            if (childEnded_)
                return;
            continue;
        }
        ssize_t got = ::read(readFd_, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        // End of file or a read error ends the loop; what was read before is kept.
        if (got <= 0)
            return;
        std::lock_guard<std::mutex> hold(outputLock_);
        output_.append(buffer, static_cast<size_t>(got));
    }
}

std::string Subprocess::Output() const
{
    std::lock_guard<std::mutex> hold(outputLock_);
    return output_;
}

bool Subprocess::WaitForOutput(std::string_view needle, std::chrono::milliseconds deadline) const
{
    auto end = std::chrono::steady_clock::now() + deadline;
    for (;;)
    {
        // Checked before the deadline, so even a zero deadline checks once; it polls a fresh copy
        // every 10 ms.
        if (Output().find(needle) != std::string::npos)
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

bool Subprocess::Reap(bool block)
{
    if (reaped_)
        return true;
    int status = 0;
    pid_t got;
    do
        got = ::waitpid(pid_, &status, block ? 0 : WNOHANG);
    while (got < 0 && errno == EINTR);
    if (got != pid_)
        return false;
    reaped_ = true;
    if (WIFEXITED(status))
    {
        result_.exited = true;
        result_.exitCode = WEXITSTATUS(status);
    }
    else if (WIFSIGNALED(status))
    {
        result_.termSignal = WTERMSIG(status);
    }
    return true;
}

bool Subprocess::Running()
{
    // Reaps as a side effect, so a child found ended has its result recorded.
    return pid_ > 0 && !Reap(false);
}

bool Subprocess::Signal(int signal)
{
    // Refused after reaping, so a signal never goes to a pid the system may have reused.
    return pid_ > 0 && !reaped_ && ::kill(pid_, signal) == 0;
}

ProcessResult Subprocess::Wait(std::chrono::milliseconds deadline)
{
    // A child that never started gives a default result with started false and the spawn error
    // text as its output.
    if (pid_ <= 0)
    {
        ProcessResult failed;
        failed.output = output_;
        return failed;
    }
    auto end = std::chrono::steady_clock::now() + deadline;
    while (!Reap(false))
    {
        if (std::chrono::steady_clock::now() >= end)
        {
            ::kill(pid_, SIGKILL);
            Reap(true);
            result_.timedOut = true;
            break;
        }
        // Polls every 5 ms; past the deadline the child is killed, reaped and marked timedOut, and
        // what it printed is kept.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    childEnded_ = true;
    if (reader_.joinable())
        reader_.join();
    // Read after the join, so all the output the reader drained is included.
    result_.output = Output();
    return result_;
}

ProcessResult RunCommand(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                         std::chrono::milliseconds deadline)
{
    // Destroyed right after Wait, which has already reaped the child, so the destructor kills
    // nothing.
    Subprocess process(argv, env);
    return process.Wait(deadline);
}
