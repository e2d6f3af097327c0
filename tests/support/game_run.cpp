/*
 * Builds the throw-away game folder and runs the game on a private X server. GameFolder puts the
 * game executable and content in a temporary directory. GameRun starts it with an environment kept
 * inside that folder, finds its window with xdotool and captures it with ImageMagick's import.
 * RunGame combines starting, running for a while and stopping.
 */
#include "tests/support/game_run.h"

#include <signal.h>

#include <cstdlib>

#include <sstream>
#include <thread>

namespace fs = std::filesystem;

GameFolder::GameFolder()
{
    // A hard link is cheap; the exe still sees this folder as its own through /proc/self/exe.
    std::error_code linkFailed;
    // Linking fails across file systems, for example, and then a full copy is made; copy_file with
    // no error code throws if that fails too.
    fs::create_hard_link(RAVELWICK_EXE, exe(), linkFailed);
    if (linkFailed)
        fs::copy_file(RAVELWICK_EXE, exe(), fs::copy_options::overwrite_existing);
}

bool GameFolder::CopyFromRepo(const std::string& relative) const
{
    fs::path from = fs::path(RAVELWICK_SOURCE_DIR) / "game" / relative;
    // Nothing is copied when the source is missing, which lets a test skip content the repository
    // does not have.
    if (!fs::exists(from))
        return false;
    CopyTree(from, relative);
    return true;
}

void GameFolder::CopyTree(const fs::path& from, const std::string& relative) const
{
    fs::path to = root() / relative;
    // Parent folders are made first because fs::copy does not create them.
    fs::create_directories(to.parent_path());
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

GameRun::GameRun(const GameFolder& folder, const Xvfb& xvfb, const std::vector<std::string>& env,
                 const std::vector<std::string>& args, const std::vector<std::string>& launcher)
    : xvfb_(xvfb)
{
    std::vector<std::string> argv = launcher;
    argv.push_back(folder.exe().string());
    argv.insert(argv.end(), args.begin(), args.end());
    // A failure box would wait for a click nobody gives; the leak check knows the system libraries'
    // own leaks even when the test program was started by hand.
    const fs::path runtime = folder.root() / "run";
    fs::create_directories(runtime);
    // The runtime folder is limited to its owner, as the XDG base directory rules require for
    // XDG_RUNTIME_DIR.
    fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
    std::vector<std::string> environment{xvfb.DisplayVariable(), "RAVELWICK_NO_MESSAGE_BOXES=1",
                                         "XDG_RUNTIME_DIR=" + runtime.string(),
                                         "XDG_CONFIG_HOME=" + (folder.root() / "config").string()};
    // A suppressions file is added only when the caller has not set LSAN_OPTIONS, so a caller's
    // own setting is left untouched.
    if (!std::getenv("LSAN_OPTIONS"))
        environment.push_back(std::string("LSAN_OPTIONS=suppressions=") + RAVELWICK_SOURCE_DIR +
                              "/tests/lsan.supp:print_suppressions=0");
    // Caller entries come after the defaults.
    environment.insert(environment.end(), env.begin(), env.end());
    process_ = std::make_unique<Subprocess>(argv, environment, folder.root());
}

unsigned long GameRun::FindWindow(std::chrono::milliseconds deadline, const std::string& titleRegex) const
{
    auto end = std::chrono::steady_clock::now() + deadline;
    while (std::chrono::steady_clock::now() < end)
    {
        // xdotool prints matching window ids one per line; only the first is read. A failed search
        // or an id of 0 is retried every 50 ms until the deadline.
        ProcessResult found = xvfb_.Run({"xdotool", "search", "--name", titleRegex}, std::chrono::seconds(5));
        std::istringstream lines(found.output);
        unsigned long window = 0;
        if (found.exited && found.exitCode == 0 && (lines >> window) && window != 0)
            return window;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return 0;
}

bool GameRun::CaptureWindow(unsigned long window, const fs::path& png) const
{
    ProcessResult shot =
        xvfb_.Run({"import", "-window", std::to_string(window), png.string()}, std::chrono::seconds(15));
    // Success also needs the file to exist, not just an exit code of 0.
    return shot.exited && shot.exitCode == 0 && fs::exists(png);
}

ProcessResult GameRun::Stop(std::chrono::milliseconds deadline)
{
    process_->Signal(SIGTERM);
    return process_->Wait(deadline);
}

ProcessResult RunGame(const GameFolder& folder, const Xvfb& xvfb, const std::vector<std::string>& env,
                      std::chrono::milliseconds runFor, std::chrono::milliseconds stopDeadline)
{
    GameRun game(folder, xvfb, env);
    auto end = std::chrono::steady_clock::now() + runFor;
    // Polls every 10 ms, ending early if the game quits by itself; Stop is called in both cases
    // and gives the result.
    while (std::chrono::steady_clock::now() < end && game.process().Running())
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return game.Stop(stopDeadline);
}
