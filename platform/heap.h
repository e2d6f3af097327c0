#pragma once

#include <cstdint>

namespace platform
{
// What the C library's heap holds: blocks the program uses (mapped ones included), and freed memory it
// keeps for later requests.
struct HeapFigures
{
    uint64_t inUse = 0;
    uint64_t free = 0;
};
HeapFigures ReadHeapFigures();

// Resident memory of this process in bytes; 0 when it cannot be read.
uint64_t ResidentBytes();

// Hands the whole free pages the heap keeps back to the system.
void ReturnFreeHeapPages();
} // namespace platform
