#include "core/path_safety.h"

bool IsSafeFileName(std::string_view name)
{
    if (name.empty() || name.front() == '.' || name.find("..") != std::string_view::npos)
    {
        return false;
    }
    for (char c : name)
    {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || byte < 0x20 || byte == 0x7F)
        {
            return false;
        }
    }
    return true;
}
