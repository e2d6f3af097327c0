#pragma once

#include "tests/support/subprocess.h"
#include "tests/support/temp_dir.h"
#include "tests/support/xvfb.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// A throw-away game folder: the executable under test (RAVELWICK_EXE) as "ravelwick", plus whatever
// content a test puts beside it. The game makes its own folder the working directory, so every
// content path resolves inside this folder.
class GameFolder
{
public:
    GameFolder();
    GameFolder(const GameFolder&) = delete;
    GameFolder& operator=(const GameFolder&) = delete;

    const std::filesystem::path& root() const { return dir_.path(); }
    std::filesystem::path exe() const { return dir_.path() / "ravelwick"; }

    // Copies game/<relative> of the repository (a file or a whole folder) to <relative> here.
    // False when the repository has no such path yet.
    bool CopyFromRepo(const std::string& relative) const;
    // Copies any file or folder to <relative> here.
    void CopyTree(const std::filesystem::path& from, const std::string& relative) const;
    // Writes one file (parent folders made) and returns its path.
    std::filesystem::path Write(const std::string& relative, const std::string& contents) const
    {
        return dir_.Write(relative, contents);
    }

private:
    TempDir dir_;
};

// The game running on a private X server, its stdout and stderr captured.
class GameRun
{
public:
    // env entries are "KEY=VALUE" and come on top of this process's environment, DISPLAY,
    // RAVELWICK_NO_MESSAGE_BOXES=1 (failure boxes only on stderr; pass "RAVELWICK_NO_MESSAGE_BOXES=0" to
    // see them as windows) and XDG_RUNTIME_DIR and XDG_CONFIG_HOME inside the folder: games of one folder
    // meet as one user's instances do, games of different folders never see each other.
    // `launcher`, when given, is the command line the game is started through (a tracer, say).
    GameRun(const GameFolder& folder, const Xvfb& xvfb, const std::vector<std::string>& env = {},
            const std::vector<std::string>& args = {}, const std::vector<std::string>& launcher = {});

    Subprocess& process() { return *process_; }
    std::string Output() const { return process_->Output(); }

    // X id of the first window whose title matches the regular expression; 0 when none shows up in time.
    unsigned long FindWindow(std::chrono::milliseconds deadline = std::chrono::seconds(15),
                             const std::string& titleRegex = "^Ravelwick$") const;
    // Saves the window's contents as a PNG (ImageMagick's import). False on failure.
    bool CaptureWindow(unsigned long window, const std::filesystem::path& png) const;
    // Sends SIGTERM and waits for the game to end (killed past the deadline).
    ProcessResult Stop(std::chrono::milliseconds deadline = std::chrono::seconds(10));
    // Waits for the game to end by itself (killed past the deadline).
    ProcessResult Wait(std::chrono::milliseconds deadline) { return process_->Wait(deadline); }

private:
    const Xvfb& xvfb_;
    std::unique_ptr<Subprocess> process_;
};

// Starts the game, lets it run for `runFor` (or until it ends by itself), then sends SIGTERM and
// waits up to `stopDeadline` for it to end.
ProcessResult RunGame(const GameFolder& folder, const Xvfb& xvfb, const std::vector<std::string>& env,
                      std::chrono::milliseconds runFor,
                      std::chrono::milliseconds stopDeadline = std::chrono::seconds(10));
