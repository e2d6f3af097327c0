#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

// How a child process ended.
struct ProcessResult
{
    bool started = false;
    bool exited = false; // ended through exit(); exitCode is valid
    int exitCode = -1;
    int termSignal = 0;    // the signal that ended it, if one did
    bool timedOut = false; // the deadline passed and the child was killed
    std::string output;    // stdout and stderr, interleaved as written
};

// A child process with its stdout and stderr captured through one pipe. The child inherits this
// process's environment with `env` ("KEY=VALUE") entries replacing or adding variables.
// The destructor kills a child that is still running, so a failing test never leaves one behind.
class Subprocess
{
public:
    // passFd, when >= 0, is handed to the child as its file descriptor 3.
    Subprocess(const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
               const std::filesystem::path& cwd = {}, int passFd = -1);
    ~Subprocess();
    Subprocess(const Subprocess&) = delete;
    Subprocess& operator=(const Subprocess&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    std::string Output() const;
    // True once `needle` has appeared in the output; false when the deadline passes first.
    bool WaitForOutput(std::string_view needle, std::chrono::milliseconds deadline) const;
    bool Running();
    bool Signal(int signal);
    // Waits for the child to end; past the deadline it is killed and the result says timedOut.
    ProcessResult Wait(std::chrono::milliseconds deadline);

private:
    void ReadLoop();
    bool Reap(bool block);

    pid_t pid_ = -1;
    int readFd_ = -1;
    std::thread reader_;
    std::atomic<bool> childEnded_{false};
    mutable std::mutex outputLock_;
    std::string output_;
    ProcessResult result_;
    bool reaped_ = false;
};

// Runs a command to its end (or kills it at the deadline) and returns what it printed.
ProcessResult RunCommand(const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
                         std::chrono::milliseconds deadline = std::chrono::seconds(10));
