#include "platform/durable_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace platform
{
bool FlushFileToDisk(std::FILE* file)
{
    return std::fflush(file) == 0 && FlushDescriptorToDisk(::fileno(file));
}

bool FlushDescriptorToDisk(int descriptor)
{
    int result = 0;
    do
        result = ::fsync(descriptor);
    while (result != 0 && errno == EINTR);
    return result == 0;
}

bool RenameDurably(const std::filesystem::path& from, const std::filesystem::path& to)
{
    std::error_code error;
    std::filesystem::rename(from, to, error);
    if (error)
        return false;
    std::filesystem::path folder = to.parent_path();
    if (folder.empty())
        folder = ".";
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    // Some file systems cannot flush a folder at all (EINVAL); there the rename is as safe as it gets.
    const bool flushed = FlushDescriptorToDisk(descriptor) || errno == EINVAL;
    ::close(descriptor);
    return flushed;
}
} // namespace platform
