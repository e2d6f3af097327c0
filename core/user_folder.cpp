#include "core/user_folder.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace
{
std::string DataHome()
{
    // The base directory rules: an unset, empty or relative XDG_DATA_HOME falls back to ~/.local/share.
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && data[0] == '/')
    {
        return data;
    }
    const char* home = std::getenv("HOME");
    if (home && home[0] != '\0')
    {
        return std::string(home) + "/.local/share";
    }
    return ".";
}
} // namespace

std::string GetUserFolderPath()
{
    std::string path = DataHome();
    std::replace(path.begin(), path.end(), '\\', '/');
    while (path.size() > 1 && path.back() == '/')
    {
        path.pop_back();
    }
    return path + "/Ravelwick/";
}

void CreateDirectoryInUserFolder(const std::string& relativePath)
{
    std::error_code ignored;
    std::filesystem::create_directories(GetUserFolderPath() + relativePath, ignored);
}
