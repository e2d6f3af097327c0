#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// How reading a whole file ended. Missing: it could not be opened. Failed: it opened but is not a
// regular file, holds more than the caller allows, got no memory, or could not be read to its end.
enum class WholeFileRead
{
    Read,
    Missing,
    Failed,
};

// Reads a whole regular file in byte mode into the memory `place(size)` hands out, so callers keep their
// own buffers. `place` runs once, with the file's size, before any byte is read; returning nullptr for a
// non-empty file refuses it.
WholeFileRead ReadWholeFileInto(const std::string& path, size_t maxBytes,
                                const std::function<void*(size_t size)>& place);

// The same into `bytes`, which are left empty unless the whole file was read.
WholeFileRead ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes, size_t maxBytes);

// Writes `size` bytes to a temporary file beside `path`, flushes it to the disk and renames it into place,
// so neither a reader nor a power cut ever finds a half-written file. False (and the old file untouched)
// when it cannot, a failed flush included.
bool SaveFileAtomically(const std::string& path, const void* data, size_t size);
