/*
 * Lists the plain files of one folder with std::filesystem and returns them sorted by name. The
 * error_code overloads are used throughout, so no filesystem exception leaves the function.
 */
#include "core/file_list.h"

#include "core/debug_stream.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

int ListFiles(const std::string& folder, std::vector<std::string>& list)
{
    list.clear();
    // Reserving only when the capacity is small keeps the larger buffer of a reused list.
    if (list.capacity() < 512)
    {
        list.reserve(512);
    }
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    if (error)
    {
        // The pattern logged is the folder with "*" appended.
        debugStream << "ERROR RETRIEVING FILE LIST AT " << (folder + "*") << "\n";
        return 0;
    }
    // Stepped by hand: the range-for form throws on an error while walking.
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error))
    {
        // An entry whose type cannot be read counts as not a folder, so it is listed.
        std::error_code ignored;
        if (!entries->is_directory(ignored))
        {
            list.push_back(entries->path().filename().string());
        }
    }
    std::sort(list.begin(), list.end());
    return static_cast<int>(list.size());
}
