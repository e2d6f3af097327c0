/*
 * Finds the per-user folders: a private runtime folder that is checked for ownership and mode
 * before use, and the data and config homes taken from XDG variables, with HOME as the fallback.
 */
#include "platform/xdg_folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace platform
{
namespace
{
bool IsPrivateFolder(const std::filesystem::path& folder)
{
    // An existing folder is accepted here and then checked by lstat below.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    // lstat: a link that someone put in our place must not lead us elsewhere.
    struct stat info = {};
    return ::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
           (info.st_mode & 077) == 0;
}

std::filesystem::path XdgHome(const char* variable, const char* fallbackUnderHome)
{
    const char* value = std::getenv(variable);
    // An empty or relative value falls through to HOME.
    if (value && value[0] == '/')
        return value;
    const char* home = std::getenv("HOME");
    if (home && home[0] != '\0')
        return std::filesystem::path(home) / fallbackUnderHome;
    return ".";
}
} // namespace

std::filesystem::path PrivateRuntimeFolder(const std::string& name)
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/')
    {
        std::filesystem::path folder = std::filesystem::path(runtime) / name;
        if (IsPrivateFolder(folder))
            return folder;
    }
    // The uid in the name keeps users who share /tmp apart.
    std::filesystem::path folder = "/tmp/" + name + "-" + std::to_string(::geteuid());
    return IsPrivateFolder(folder) ? folder : std::filesystem::path{};
}

std::filesystem::path XdgDataHome()
{
    return XdgHome("XDG_DATA_HOME", ".local/share");
}

std::filesystem::path XdgConfigHome()
{
    return XdgHome("XDG_CONFIG_HOME", ".config");
}
} // namespace platform
