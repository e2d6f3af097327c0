#include "core/path_safety.h"

// Checks names and slash-joined paths before they are used under a folder. The path check splits
// on '/' and applies the name check to each piece.
bool IsSafeFileName(std::string_view name)
{
    if (name.empty() || name.front() == '.')
    {
        return false;
    }
    for (char c : name)
    {
        // The byte is taken unsigned so that UTF-8 bytes of 0x80 and above are not mistaken for
        // control bytes.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || byte < 0x20 || byte == 0x7F)
        {
            return false;
        }
    }
    return true;
}

bool IsSafeRelativePath(std::string_view path)
{
    if (path.empty() || path.front() == '/')
    {
        return false;
    }
    while (!path.empty())
    {
        const size_t slash = path.find('/');
        const std::string_view name = path.substr(0, slash);
        if (!name.empty() && !IsSafeFileName(name))
        {
            return false;
        }
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    }
    return true;
}
