#pragma once

#include <cstdint>

namespace gfx
{
class Device;
}

// With RAVELWICK_MEMORY_REPORT set in the environment, the debug log gets a line a second of what the
// process holds, for the benchmark that follows the engine's memory:
// "memory: resident R MiB, heap in use H MiB, heap free F MiB, pool P MiB, driver buffers D MiB".
// The pool's chunks are heap blocks; so are a software driver's buffers.
class MemoryReport
{
public:
    MemoryReport();
    // Main thread, once a frame is presented.
    void AfterFrame(const gfx::Device& device);

private:
    bool enabled_ = false;
    uint64_t nextMs_ = 0;
};
