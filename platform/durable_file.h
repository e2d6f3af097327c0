#pragma once

#include <cstdio>
#include <filesystem>

namespace platform
{
// Pushes everything `file` holds through the system's caches onto the disk (fflush, then fsync). False when
// any of it could not be written.
bool FlushFileToDisk(std::FILE* file);

// The same for a file descriptor the caller wrote with write().
bool FlushDescriptorToDisk(int descriptor);

// Renames `from` over `to`, then flushes their folder so that the new name itself survives a power cut.
// A written and flushed temporary file renamed this way leaves either the old file or the new one whole.
// False when the rename fails (nothing changed) or the folder could not be flushed (the new file is in
// place but may not survive a power cut).
bool RenameDurably(const std::filesystem::path& from, const std::filesystem::path& to);
} // namespace platform
