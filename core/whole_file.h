#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Reads a whole file in byte mode. False when it cannot be opened or read, or holds more than
// `maxBytes` (the bytes are then left empty).
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes, size_t maxBytes);

// Writes `size` bytes to a temporary file beside `path` and renames it into place, so a reader never sees
// a half-written file. False (and the old file untouched) when it cannot.
bool SaveFileAtomically(const std::string& path, const void* data, size_t size);
