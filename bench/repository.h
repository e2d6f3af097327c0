#pragma once

#include <filesystem>
#include <system_error>

// The repository the benchmarks were built from, so they find the game's content wherever they are
// started (`make bench` runs them from the repository root).
inline std::filesystem::path RepositoryRoot()
{
    return RAVELWICK_SOURCE_DIR;
}

// Makes the repository's game folder the working folder for as long as it lives, as the game does with
// its own folder: content paths such as "content/shaders/dxshader" then resolve.
class InGameFolder
{
public:
    InGameFolder() : previous_(std::filesystem::current_path())
    {
        std::filesystem::current_path(RepositoryRoot() / "game");
    }
    ~InGameFolder()
    {
        std::error_code ignored;
        std::filesystem::current_path(previous_, ignored);
    }
    InGameFolder(const InGameFolder&) = delete;
    InGameFolder& operator=(const InGameFolder&) = delete;

private:
    std::filesystem::path previous_;
};
