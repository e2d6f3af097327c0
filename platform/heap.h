#pragma once

namespace platform
{
// Hands the whole free pages the heap keeps back to the system.
void ReturnFreeHeapPages();
} // namespace platform
