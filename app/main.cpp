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
    return RunMainLoop(CommandLineOf(argc, argv), 0);
}
