/*
 * Starts a private Xvfb server and learns its display number through a pipe handed to the server
 * as descriptor 3 (-displayfd). The number is read one byte at a time up to a newline, under one
 * overall deadline. On failure the constructor does not throw: it leaves display_ empty and stores
 * a reason in error_. Kill sends SIGTERM and waits up to five seconds. Run starts a client with
 * DISPLAY pointing at this server.
 */
#include "tests/support/xvfb.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

Xvfb::Xvfb(const std::string& screen, std::chrono::milliseconds deadline)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
    {
        error_ = "pipe failed";
        return;
    }
    server_ = std::make_unique<Subprocess>(std::vector<std::string>{"Xvfb", "-displayfd", "3", "-screen", "0",
                                                                    screen, "-nolisten", "tcp", "-noreset"},
                                           std::vector<std::string>{}, std::filesystem::path{}, fds[1]);
    ::close(fds[1]);
    if (!server_->started())
    {
        ::close(fds[0]);
        error_ = server_->Output();
        return;
    }

    // The server writes its display number once it listens.
    std::string number;
    auto end = std::chrono::steady_clock::now() + deadline;
    for (;;)
    {
        auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0)
        {
            error_ = "Xvfb did not report a display in time: " + server_->Output();
            break;
        }
        pollfd entry{fds[0], POLLIN, 0};
        int got = ::poll(&entry, 1, static_cast<int>(left.count()));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            continue;
        char c;
        ssize_t n = ::read(fds[0], &c, 1);
        if (n <= 0)
        {
            error_ = "Xvfb ended before reporting a display: " + server_->Output();
            break;
        }
        if (c == '\n')
        {
            // For example, the bytes "12\n" leave number as "12" and give ":12".
            display_ = ":" + number;
            break;
        }
        number += c;
    }
    ::close(fds[0]);
}

Xvfb::~Xvfb()
{
    Kill();
}

void Xvfb::Kill()
{
    if (server_ && server_->started() && server_->Running())
    {
        server_->Signal(SIGTERM);
        server_->Wait(std::chrono::seconds(5));
    }
}

ProcessResult Xvfb::Run(const std::vector<std::string>& argv, std::chrono::milliseconds deadline) const
{
    return RunCommand(argv, {DisplayVariable()}, deadline);
}
