#pragma once

#include <string>
#include <vector>

namespace platform
{
// Starts argv[0], looked up on PATH, with exactly these arguments and this process's environment: no
// shell sees them. Does not wait; a thread of its own collects the child when it ends. False when the
// program could not be started.
bool SpawnDetached(const std::vector<std::string>& argv);
} // namespace platform
