/*
 * Writes at most one memory line a second to the debug stream after presented frames, and only
 * when the environment variable was present at construction.
 */
#include "app/memory_report.h"

#include "core/debug_stream.h"
#include "core/memory_pool.h"
#include "platform/clock.h"
#include "platform/gfx/device.h"
#include "platform/heap.h"

#include <cstdio>
#include <cstdlib>

// Only whether the variable exists is checked, not its value.
MemoryReport::MemoryReport() : enabled_(std::getenv("RAVELWICK_MEMORY_REPORT") != nullptr) {}

void MemoryReport::AfterFrame(const gfx::Device& device)
{
    if (!enabled_)
        return;
    const uint64_t now = platform::TickCountMs();
    if (now < nextMs_)
        return;
    // The next line is due a second after this one: a report at 5000 ms skips every frame until
    // 6000 ms, and nextMs_ starting at 0 makes the first frame report.
    nextMs_ = now + 1000;
    const platform::HeapFigures heap = platform::ReadHeapFigures();
    // Bytes to MiB, e.g. 3145728 bytes gives 3.0.
    auto mib = [](uint64_t bytes) { return double(bytes) / (1024.0 * 1024.0); };
    char line[200];
    std::snprintf(line, sizeof line,
                  "memory: resident %.1f MiB, heap in use %.1f MiB, heap free %.1f MiB, pool %.1f MiB, "
                  "driver buffers %.1f MiB\n",
                  mib(platform::ResidentBytes()), mib(heap.inUse), mib(heap.free),
                  mib(MemoryPools::Get().ChunkBytes()), mib(device.DriverBytes()));
    debugStream << line;
}
