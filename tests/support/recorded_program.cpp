/*
 * Installs a shell script in a temporary bin folder put first on PATH, so a program started by
 * that name runs the script. The script writes its arguments into a file named by its process id
 * in the starts folder. WaitForStarts polls that folder for finished files. Members are built in
 * declaration order: dir_, then path_ from it, then pathEnv_ from path_.
 */
#include "tests/support/recorded_program.h"

#include <algorithm>
#include <cstdlib>
#include <thread>

namespace
{
std::string PathWithFirst(const std::filesystem::path& folder)
{
    const char* path = std::getenv("PATH");
    // An unset PATH leaves only the folder and a trailing colon, e.g. "/tmp/x/bin:".
    return folder.string() + ":" + (path ? path : "");
}
} // namespace

RecordedProgram::RecordedProgram(const std::string& name)
    : path_(PathWithFirst(dir_ / "bin")), pathEnv_("PATH", path_.c_str())
{
    // Each start writes its own file, renamed into place whole, so starts at once never mix.
    const auto program = dir_.Write("bin/" + name, "#!/bin/sh\n"
                                                   "out=\"" +
                                                       (dir_ / "starts").string() +
                                                       "/$$\"\n"
                                                       "for a; do printf '[%s]' \"$a\"; done > \"$out.tmp\"\n"
                                                       "mv \"$out.tmp\" \"$out\"\n");
    // owner_all replaces the file's permissions with owner read, write and execute, so the shell
    // can run it.
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    std::filesystem::create_directories(dir_ / "starts");
}

std::vector<std::string> RecordedProgram::WaitForStarts(std::size_t count,
                                                        std::chrono::milliseconds deadline) const
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    std::vector<std::string> starts;
    for (;;)
    {
        starts.clear();
        for (const auto& file : std::filesystem::directory_iterator(dir_ / "starts"))
        {
            // Names still ending in .tmp are starts being written and are skipped, so each file
            // read is complete.
            if (file.path().extension() != ".tmp")
                starts.push_back(TempDir::Read(file.path()));
        }
        // Checked after the listing, so a passed deadline still returns what was found, possibly
        // fewer than `count`.
        if (starts.size() >= count || std::chrono::steady_clock::now() >= end)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Sorted because neither directory order nor start order is fixed.
    std::sort(starts.begin(), starts.end());
    return starts;
}
