#include "app/main_loop.h"
#include "platform/process.h"

#include <filesystem>
#include <string>

int main(int argc, char** argv)
{
    // Every content path is relative to the executable's own folder.
    std::filesystem::path exe = platform::ExecutablePath();
    if (!exe.empty())
    {
        std::error_code unchanged;
        std::filesystem::current_path(exe.parent_path(), unchanged);
    }
    std::string commandLine;
    for (int i = 1; i < argc; ++i)
    {
        if (i > 1)
            commandLine += ' ';
        commandLine += argv[i];
    }
    return RunMainLoop(commandLine, 0);
}
