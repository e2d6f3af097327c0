#pragma once

// Programs a benchmark starts beside the engine: a child process read line by line, a private X server,
// and the size of the window a program shows there.

#include <X11/Xlib.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace bench
{
using Clock = std::chrono::steady_clock;

// A child process whose stdout and stderr come back through one pipe, read line by line.
class Child
{
public:
    Child(const std::vector<std::string>& argv, const std::vector<std::string>& env,
          const std::filesystem::path& cwd, int passFd = -1)
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0)
        {
            ::dup2(fds[1], 1);
            ::dup2(fds[1], 2);
            if (passFd >= 0)
                ::dup2(passFd, 3);
            if (!cwd.empty() && ::chdir(cwd.c_str()) != 0)
                ::_exit(127);
            for (const std::string& entry : env)
                ::putenv(const_cast<char*>(entry.c_str()));
            std::vector<char*> args;
            for (const std::string& a : argv)
                args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            ::execvp(args[0], args.data());
            ::_exit(127);
        }
        ::close(fds[1]);
        fd_ = fds[0];
    }
    ~Child()
    {
        if (pid_ > 0)
        {
            ::kill(pid_, SIGTERM);
            const auto end = Clock::now() + std::chrono::seconds(5);
            while (::waitpid(pid_, nullptr, WNOHANG) == 0)
            {
                if (Clock::now() > end)
                {
                    ::kill(pid_, SIGKILL);
                    ::waitpid(pid_, nullptr, 0);
                    break;
                }
                ::usleep(10000);
            }
        }
        if (fd_ >= 0)
            ::close(fd_);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // The next whole line, or nothing once the deadline passes or the child's output ends.
    std::optional<std::string> ReadLine(Clock::time_point deadline)
    {
        for (;;)
        {
            const size_t end = buffer_.find('\n');
            if (end != std::string::npos)
            {
                std::string line = buffer_.substr(0, end);
                buffer_.erase(0, end + 1);
                return line;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0 || fd_ < 0)
                return std::nullopt;
            pollfd entry{fd_, POLLIN, 0};
            if (::poll(&entry, 1, int(left.count())) <= 0)
                continue;
            char chunk[4096];
            const ssize_t n = ::read(fd_, chunk, sizeof chunk);
            if (n <= 0)
                return std::nullopt;
            buffer_.append(chunk, size_t(n));
        }
    }

    pid_t Pid() const { return pid_; }

    // Whether the child has ended (then it is reaped and not signalled again).
    bool Ended()
    {
        if (pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) != 0)
            pid_ = -1;
        return pid_ <= 0;
    }

private:
    pid_t pid_ = -1;
    int fd_ = -1;
    std::string buffer_;
};

// A private X server; the display name, empty when it did not start.
class XServer
{
public:
    explicit XServer(const std::string& screen)
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return;
        server_ = std::make_unique<Child>(
            std::vector<std::string>{"Xvfb", "-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp"},
            std::vector<std::string>{}, std::filesystem::path{}, fds[1]);
        ::close(fds[1]);
        std::string number;
        char c;
        pollfd entry{fds[0], POLLIN, 0};
        while (::poll(&entry, 1, 10000) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        ::close(fds[0]);
        if (!number.empty())
            display = ":" + number;
    }
    std::string display;

private:
    std::unique_ptr<Child> server_;
};

// The size of the one window shown on a display ("none" when there is none, "several" when more).
inline std::string WindowSize(const std::string& displayName)
{
    Display* display = XOpenDisplay(displayName.c_str());
    if (display == nullptr)
        return "unknown";
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    std::string size = "none";
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) != 0)
    {
        for (unsigned int i = 0; i < count; ++i)
        {
            XWindowAttributes attributes;
            if (XGetWindowAttributes(display, children[i], &attributes) == 0 ||
                attributes.map_state != IsViewable)
                continue;
            size = size == "none" ? std::to_string(attributes.width) + "x" + std::to_string(attributes.height)
                                  : "several";
        }
        if (children != nullptr)
            XFree(children);
    }
    XCloseDisplay(display);
    return size;
}

// A private folder for one benchmark's programs, removed again at the end, with a home and a runtime
// folder of their own: a game started under a runtime folder where another one runs would hand its
// command line over and exit.
class WorkFolder
{
public:
    explicit WorkFolder(const std::string& name)
        : root_(std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid())))
    {
        std::filesystem::create_directories(root_ / "home");
        std::filesystem::create_directories(root_ / "run");
        std::filesystem::permissions(root_ / "run", std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace);
    }
    ~WorkFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

    const std::filesystem::path& Root() const { return root_; }

    // What a program started here runs with on a display: its own folders, no message boxes waiting for
    // a click, no sound card through SDL.
    std::vector<std::string> Environment(const std::string& display) const
    {
        return {"DISPLAY=" + display,
                "XDG_DATA_HOME=" + (root_ / "home").string(),
                "XDG_CONFIG_HOME=" + (root_ / "home").string(),
                "XDG_RUNTIME_DIR=" + (root_ / "run").string(),
                "RAVELWICK_NO_MESSAGE_BOXES=1",
                "SDL_AUDIODRIVER=dummy"};
    }

private:
    std::filesystem::path root_;
};
// A ratio of two figures of one run; a figure that could not be measured gives 0 rather than infinity.
inline double Ratio(double a, double b)
{
    return b == 0.0 ? 0.0 : a / b;
}

} // namespace bench
