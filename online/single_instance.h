#pragma once

#include "platform/instance_channel.h"
#include "platform/instance_lock.h"

#include <memory>
#include <string>

// One running instance of the game per user: a lock file in the user's private runtime folder, and a
// socket beside it through which a later start hands its command line to the running instance.

// Takes the single-instance lock into `holder`, which keeps it for the rest of the process. False when
// another instance holds it. True when this process now holds it, and also when no lock can be had at
// all (no private runtime folder): the game then runs unchecked rather than not at all.
bool AcquireSingleInstanceMutex(std::unique_ptr<platform::InstanceLock>& holder);

// Hands the command line to the running instance, which brings its window to the front and handles a
// non-empty one as a protocol URL. False when no instance took it (none listens yet, or it did not
// answer in time).
bool ForwardUrlToRunningInstance(const std::string& commandLine);

// Starts taking command lines from later starts. Null when the socket cannot be made.
std::unique_ptr<platform::InstanceListener> ListenForForwardedUrls();
