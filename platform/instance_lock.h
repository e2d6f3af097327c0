#pragma once

#include <filesystem>

namespace platform
{
// An exclusive advisory lock (flock) on one file, held from construction for the object's life, so that
// only one process of a program runs at a time. The kernel lets go of it when the process ends, however
// it ends, so a crashed instance never blocks the next start.
class InstanceLock
{
public:
    enum class State
    {
        Held,          // this process holds the lock
        HeldElsewhere, // another process holds it
        Unavailable,   // the lock file could not be opened; nothing is known about other processes
    };

    // Tries once, without waiting. The file is created (mode 0600) when missing.
    explicit InstanceLock(const std::filesystem::path& file);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    State state() const { return state_; }

private:
    int fd_ = -1;
    State state_ = State::Unavailable;
};
} // namespace platform
