#pragma once

#include <cstddef>

namespace platform
{
// Fills `buffer` with `size` bytes from the kernel's random source (getrandom), for tokens that others
// must not guess. False when the source cannot supply them; the buffer is then not to be used.
bool FillRandomBytes(void* buffer, size_t size);
} // namespace platform
