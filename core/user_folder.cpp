#include "core/user_folder.h"

#include "platform/xdg_folders.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

std::string GetUserFolderPath()
{
    // The base directory rules: an unset, empty or relative XDG_DATA_HOME falls back to ~/.local/share.
    std::string path = platform::XdgDataHome().string();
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
