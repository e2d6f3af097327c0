#include "core/whole_file.h"

#include "platform/durable_file.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

WholeFileRead ReadWholeFileInto(const std::string& path, size_t maxBytes,
                                const std::function<void*(size_t size)>& place)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        return WholeFileRead::Missing;
    }
    // A folder opens as a stream on Linux, with a size that means nothing.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
    {
        return WholeFileRead::Failed;
    }
    in.seekg(0, std::ios::end);
    const std::streamoff length = in.tellg();
    if (length < 0 || static_cast<uint64_t>(length) > maxBytes)
    {
        return WholeFileRead::Failed;
    }
    in.seekg(0, std::ios::beg);
    void* data = place(static_cast<size_t>(length));
    if (length == 0)
    {
        return WholeFileRead::Read;
    }
    if (data == nullptr || !in.read(static_cast<char*>(data), length))
    {
        return WholeFileRead::Failed;
    }
    return WholeFileRead::Read;
}

WholeFileRead ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes, size_t maxBytes)
{
    bytes.clear();
    const WholeFileRead result = ReadWholeFileInto(path, maxBytes,
                                                   [&bytes](size_t size) -> void*
                                                   {
                                                       bytes.resize(size);
                                                       return bytes.data();
                                                   });
    if (result != WholeFileRead::Read)
    {
        bytes.clear();
    }
    return result;
}

bool SaveFileAtomically(const std::string& path, const void* data, size_t size)
{
    const std::string temporary = path + ".tmp";
    std::FILE* out = std::fopen(temporary.c_str(), "wb");
    if (out == nullptr)
        return false;
    // The bytes reach the disk before the new name does: a power cut then leaves the old file or the new
    // one, never an empty one. A full disk may only show at the flush or the close.
    bool ok = size == 0 || std::fwrite(data, 1, size, out) == size;
    ok = ok && platform::FlushFileToDisk(out);
    ok = std::fclose(out) == 0 && ok;
    if (!ok)
    {
        std::remove(temporary.c_str());
        return false;
    }
    if (!platform::RenameDurably(temporary, path))
    {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}
