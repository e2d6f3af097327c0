/*
 * Reports heap figures from glibc's mallinfo2 and resident memory from /proc/self/statm, and trims
 * the heap on request.
 */
#include "platform/heap.h"

#include <fstream>
#include <malloc.h>
#include <unistd.h>

namespace platform
{
HeapFigures ReadHeapFigures()
{
    const struct mallinfo2 info = mallinfo2();
    HeapFigures figures;
    // uordblks counts allocated ordinary blocks and hblkhd the bytes in mmap-ed blocks, so their
    // sum is all memory handed out.
    figures.inUse = info.uordblks + info.hblkhd;
    figures.free = info.fordblks;
    return figures;
}

uint64_t ResidentBytes()
{
    // statm: total pages, then resident pages.
    std::ifstream statm("/proc/self/statm");
    uint64_t total = 0;
    uint64_t resident = 0;
    if (!(statm >> total >> resident))
    {
        return 0;
    }
    return resident * uint64_t(::sysconf(_SC_PAGESIZE));
}

void ReturnFreeHeapPages()
{
    ::malloc_trim(0);
}
} // namespace platform
