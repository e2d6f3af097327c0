/*
 * Checks that InstanceLock grants a lock file to one process at a time, and that the lock ends
 * when the holding object is destroyed or its process dies. It also checks that a program spawned
 * while the lock is held does not keep it. A second contender is always a forked child, which
 * sends the State it saw back as its exit status. The file also checks PrivateRuntimeFolder, which
 * picks a 0700 folder under XDG_RUNTIME_DIR or else a per-user folder in /tmp, and XdgDataHome and
 * XdgConfigHome, which use absolute variables and otherwise fall back to paths under HOME.
 */
#include "platform/instance_lock.h"
#include "platform/spawn.h"
#include "platform/xdg_folders.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

using platform::InstanceLock;

namespace
{
// The state a lock on `file` has when another process tries for it.
InstanceLock::State StateSeenByAnotherProcess(const std::filesystem::path& file)
{
    // The child makes its own InstanceLock and leaves through _exit with the numeric State as its
    // exit code. _exit skips static destructors and atexit handlers, so the child runs none of the
    // test framework's teardown. The lock is given up when the child process ends.
    pid_t child = ::fork();
    if (child == 0)
    {
        InstanceLock lock(file);
        ::_exit(static_cast<int>(lock.state()));
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // The parent turns the exit code back into a State, so every State value must fit in the 0–255
    // range of an exit code.
    return static_cast<InstanceLock::State>(WEXITSTATUS(status));
}

// lstat reports a link itself rather than its target. The mask keeps only the permission bits, so
// a directory with mode 040700 gives 0700.
mode_t ModeOf(const std::filesystem::path& path)
{
    struct stat info = {};
    ::lstat(path.c_str(), &info);
    return info.st_mode & 0777;
}
} // namespace

TEST(InstanceLock, HeldAgainstASecondProcessUntilTheHolderEnds)
{
    TempDir dir;
    const auto file = dir / "instance.lock";
    {
        InstanceLock first(file);
        ASSERT_EQ(first.state(), InstanceLock::State::Held);
        // While `first` is still alive in this process, a forked child sees the lock as taken.
        EXPECT_EQ(StateSeenByAnotherProcess(file), InstanceLock::State::HeldElsewhere);
        // The lock file is created readable and writable by its owner only.
        EXPECT_EQ(ModeOf(file), 0600u);
    }
    // `first` was destroyed at the closing brace, so a new process gets the lock.
    EXPECT_EQ(StateSeenByAnotherProcess(file), InstanceLock::State::Held);

    // A holder that dies without any clean-up lets go too.
    int ready[2];
    // The pipe reports to the parent whether the child got the lock. The blocking read also makes
    // sure the parent probes only after the child holds the lock; without it the parent could win
    // the lock first.
    ASSERT_EQ(::pipe(ready), 0);
    pid_t holder = ::fork();
    if (holder == 0)
    {
        InstanceLock lock(file);
        char held = lock.state() == InstanceLock::State::Held ? 1 : 0;
        (void)!::write(ready[1], &held, 1);
        ::pause();
        ::_exit(0);
    }
    char held = 0;
    // This read blocks until the child has written, which happens after it has locked.
    ASSERT_EQ(::read(ready[0], &held, 1), 1);
    ::close(ready[0]);
    ::close(ready[1]);
    EXPECT_EQ(held, 1);
    // A temporary lock made in the parent, and destroyed at the end of this statement, is refused
    // while the paused child holds the file.
    EXPECT_EQ(InstanceLock(file).state(), InstanceLock::State::HeldElsewhere);
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    // The holder was killed before any of its destructors ran, yet the lock is free once it has
    // been reaped.
    EXPECT_EQ(InstanceLock(file).state(), InstanceLock::State::Held);
}

// The spawned `sleep` lives about two seconds past the lock's scope. If it had inherited the lock,
// the check below would see HeldElsewhere.
TEST(InstanceLock, AProgramStartedWhileHoldingDoesNotKeepTheLock)
{
    TempDir dir;
    const auto file = dir / "instance.lock";
    {
        InstanceLock lock(file);
        ASSERT_EQ(lock.state(), InstanceLock::State::Held);
        // A browser started from the game outlives it; it must not inherit the lock.
        ASSERT_TRUE(platform::SpawnDetached({"sleep", "2"}));
    }
    EXPECT_EQ(StateSeenByAnotherProcess(file), InstanceLock::State::Held);
}

TEST(InstanceLock, AFileThatCannotBeOpenedLeavesItUnavailable)
{
    TempDir dir;
    // A missing parent folder is not created; the lock reports Unavailable instead.
    EXPECT_EQ(InstanceLock(dir / "missing/instance.lock").state(), InstanceLock::State::Unavailable);
    // A link in the lock's place is not followed.
    std::filesystem::create_symlink(dir / "elsewhere", dir / "linked.lock");
    // The link points at a path that does not exist. The lock neither opens through the link nor
    // creates the target, as the next line checks.
    EXPECT_EQ(InstanceLock(dir / "linked.lock").state(), InstanceLock::State::Unavailable);
    EXPECT_FALSE(std::filesystem::exists(dir / "elsewhere"));
}

TEST(PrivateRuntimeFolder, UsesTheRuntimeFolderOnlyWhenItIsPrivate)
{
    TempDir dir;
    // Named after this process, so that test runs of other checkouts never meet in /tmp.
    const std::string name = "ravelwick-folder-test-" + std::to_string(::getpid());
    // This is the expected fallback, /tmp/<name>-<euid>. For example, pid 1234 and euid 1000 give
    // a folder ending in "-1234-1000".
    const std::string fallback = "/tmp/" + name + "-" + std::to_string(::geteuid());
    // This clears a fallback left by an earlier run, so that its mode and existence come only from
    // this test.
    std::filesystem::remove_all(fallback);
    const std::string runtime = (dir / "run").string();
    const std::string open = (dir / "open").string();
    const std::string linked = (dir / "linked").string();
    const std::string missing = (dir / "missing").string();
    std::filesystem::create_directories(runtime);
    // Someone else's folder, or one that others may enter, is never used.
    std::filesystem::create_directories(dir / "open" / name);
    // The folder under `open` exists but can be entered by others (0755), so it must be passed
    // over.
    std::filesystem::permissions(dir / "open" / name, std::filesystem::perms(0755));
    std::filesystem::create_directories(dir / "linked");
    // The name under `linked` is a link to the private `run` folder. It is refused even though its
    // target would qualify.
    std::filesystem::create_directory_symlink(dir / "run", dir / "linked" / name);

    // Only an absolute, existing runtime folder whose entry for `name` is a real private folder is
    // used. Unset, relative, empty, open, linked and missing values all fall back to /tmp.
    const struct
    {
        const char* xdgRuntimeDir;
        std::string expected;
    } cases[] = {
        {runtime.c_str(), runtime + "/" + name},
        {nullptr, fallback},
        {"relative/run", fallback},
        {"", fallback},
        {open.c_str(), fallback},
        {linked.c_str(), fallback},
        {missing.c_str(), fallback},
    };
    for (const auto& c : cases)
    {
        ScopedEnv env("XDG_RUNTIME_DIR", c.xdgRuntimeDir);
        const std::filesystem::path folder = platform::PrivateRuntimeFolder(name);
        EXPECT_EQ(folder, c.expected) << (c.xdgRuntimeDir ? c.xdgRuntimeDir : "(unset)");
        // Every folder returned, the fallback included, has to end up with mode 0700.
        EXPECT_EQ(ModeOf(folder), 0700u) << folder;
    }
    // A fallback folder that someone else could enter is refused outright.
    std::filesystem::permissions(fallback, std::filesystem::perms(0777));
    {
        ScopedEnv env("XDG_RUNTIME_DIR", nullptr);
        EXPECT_EQ(platform::PrivateRuntimeFolder(name), std::filesystem::path{});
    }
    std::filesystem::remove_all(fallback);
}

// A value counts only if it is absolute: "data" and an empty string both give the HOME-based
// default.
TEST(XdgFolders, AbsoluteVariablesElseUnderHome)
{
    ScopedEnv home("HOME", "/home/player");
    const struct
    {
        const char* data;
        const char* config;
        const char* expectedData;
        const char* expectedConfig;
    } cases[] = {
        {"/x/data", "/x/config", "/x/data", "/x/config"},
        {nullptr, nullptr, "/home/player/.local/share", "/home/player/.config"},
        {"data", "", "/home/player/.local/share", "/home/player/.config"},
    };
    for (const auto& c : cases)
    {
        ScopedEnv data("XDG_DATA_HOME", c.data);
        ScopedEnv config("XDG_CONFIG_HOME", c.config);
        EXPECT_EQ(platform::XdgDataHome(), c.expectedData);
        EXPECT_EQ(platform::XdgConfigHome(), c.expectedConfig);
    }
}
