#pragma once

#include <filesystem>
#include <string>

// A fresh folder under the system temp folder, removed with everything in it when the object goes.
class TempDir
{
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

    // Writes a file (creating its parent folders) and returns its path.
    std::filesystem::path Write(const std::string& relative, const std::string& contents) const;
    static std::string Read(const std::filesystem::path& file);

private:
    std::filesystem::path path_;
};

// Runs a scope with the working directory changed, restoring it after.
class ScopedWorkingDir
{
public:
    explicit ScopedWorkingDir(const std::filesystem::path& dir);
    ~ScopedWorkingDir();

private:
    std::filesystem::path previous_;
};
