/*
 * Implements the one-frame Unix socket channel. SendInstanceFrame connects, writes a four-byte
 * little-endian count plus the text, and waits for a one-byte reply. InstanceListener binds the
 * socket and accepts connections on a thread of its own. That thread polls the listening socket
 * together with an eventfd that the destructor writes to, so shutdown can wake it. Received frames
 * are appended to frames_ under lock_ and handed out by TakeFrames. Connections are handled one at
 * a time, and each read or write on a connection is bounded by kPeerTimeout.
 */
#include "platform/instance_channel.h"

#include "platform/debug_output.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>

namespace platform
{
namespace
{
// How long the listener waits on one peer before it gives up on it.
constexpr std::chrono::milliseconds kPeerTimeout{2000};

// Owns one descriptor and closes it at scope end. A negative value, as from a failed socket or
// accept call, is held without closing.
class ScopedFd
{
public:
    explicit ScopedFd(int fd) : fd_(fd) {}
    ~ScopedFd()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    ScopedFd(const ScopedFd&) = delete;
    ScopedFd& operator=(const ScopedFd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// Builds a filesystem socket address. It is false for an empty path or one whose length plus the
// terminating NUL does not fit sun_path; with Linux's 108-byte sun_path, a 108-character path is
// refused.
bool AddressOf(const std::filesystem::path& path, sockaddr_un& address)
{
    const std::string& text = path.native();
    address = {};
    address.sun_family = AF_UNIX;
    if (text.empty() || text.size() >= sizeof(address.sun_path))
        return false;
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    return true;
}

// Splits the milliseconds into seconds and microseconds for both the receive and send timeouts;
// for example, 2500 ms becomes 2 s and 500000 µs. A call that runs out of time returns an error,
// which ReceiveAll and SendAll treat as failure.
void SetTimeouts(int fd, std::chrono::milliseconds timeout)
{
    timeval limit = {};
    limit.tv_sec = static_cast<time_t>(timeout.count() / 1000);
    limit.tv_usec = static_cast<suseconds_t>((timeout.count() % 1000) * 1000);
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof(limit));
}

// False on a timeout, an error or the peer's end before all bytes came.
bool ReceiveAll(int fd, void* data, std::size_t size)
{
    auto* at = static_cast<char*>(data);
    while (size > 0)
    {
        ssize_t got = ::recv(fd, at, size, 0);
        // An interrupted call is retried. A return of 0 means the peer closed before all bytes
        // came.
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        at += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

bool SendAll(int fd, const void* data, std::size_t size)
{
    const auto* at = static_cast<const char*>(data);
    while (size > 0)
    {
        // No SIGPIPE when the peer has gone: an error return is enough.
        ssize_t sent = ::send(fd, at, size, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        at += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}
} // namespace

bool SendInstanceFrame(const std::filesystem::path& socketPath, std::string_view text,
                       std::chrono::milliseconds timeout)
{
    sockaddr_un address;
    // Oversized text is refused before any connection is made.
    if (text.size() > kMaxInstanceFrameBytes || !AddressOf(socketPath, address))
        return false;
    ScopedFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (fd.get() < 0)
        return false;
    // Set before connecting, so that both sending and waiting for the answer are bounded by
    // timeout.
    SetTimeouts(fd.get(), timeout);
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
        return false;
    // The size fits in 32 bits because it is at most kMaxInstanceFrameBytes. For example, 300
    // bytes gives the header bytes 2C 01 00 00.
    const auto size = static_cast<std::uint32_t>(text.size());
    std::string frame = {static_cast<char>(size & 0xFF), static_cast<char>((size >> 8) & 0xFF),
                         static_cast<char>((size >> 16) & 0xFF), static_cast<char>(size >> 24)};
    frame += text;
    // The answer's value is not checked; only its arrival tells the sender the listener queued the
    // frame.
    char answer = 0;
    return SendAll(fd.get(), frame.data(), frame.size()) && ReceiveAll(fd.get(), &answer, 1);
}

// Every early return leaves listenFd_ at -1, so listening() reports false and no thread starts.
InstanceListener::InstanceListener(const std::filesystem::path& socketPath, std::size_t maxFrameBytes)
    : socketPath_(socketPath), maxFrameBytes_(maxFrameBytes)
{
    sockaddr_un address;
    if (!AddressOf(socketPath, address))
        return;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    // A socket file left behind by an instance that ended without cleaning up would block the bind.
    ::unlink(socketPath.c_str());
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
    {
        ::close(fd);
        return;
    }
    // If the eventfd was made and a later step fails, the destructor still closes it, because
    // wakeFd_ keeps its value.
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC);
    // Restricts the socket file to its owner, then allows a backlog of 8 pending connections.
    if (::chmod(socketPath.c_str(), 0600) != 0 || ::listen(fd, 8) != 0 || wakeFd_ < 0)
    {
        ::close(fd);
        ::unlink(socketPath.c_str());
        return;
    }
    listenFd_ = fd;
    // Started last, once listenFd_ and wakeFd_ are both valid, since Run reads them without
    // locking.
    thread_ = std::thread([this] { Run(); });
}

InstanceListener::~InstanceListener()
{
    // Writing 1 makes the eventfd readable, and Run's poll returns on that. The join must come
    // before closing the descriptors Run is polling.
    if (thread_.joinable())
    {
        std::uint64_t one = 1;
        while (::write(wakeFd_, &one, sizeof(one)) < 0 && errno == EINTR)
        {
        }
        thread_.join();
    }
    if (listenFd_ >= 0)
    {
        ::close(listenFd_);
        ::unlink(socketPath_.c_str());
    }
    if (wakeFd_ >= 0)
        ::close(wakeFd_);
}

std::vector<std::string> InstanceListener::TakeFrames()
{
    // Swaps in an empty vector under the lock, handing over every queued frame at once and leaving
    // the queue empty for the listener thread.
    std::lock_guard<std::mutex> hold(lock_);
    return std::exchange(frames_, {});
}

void InstanceListener::Run()
{
    for (;;)
    {
        pollfd watched[2] = {{listenFd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        if (::poll(watched, 2, -1) < 0)
        {
            if (errno == EINTR)
                continue;
            return;
        }
        // Any event on the eventfd ends the thread. It is checked before accepting, so shutdown
        // takes precedence over pending connections.
        if (watched[1].revents != 0)
            return;
        if (watched[0].revents & POLLIN)
        {
            // The connection closes when ScopedFd leaves scope after Receive, which ends the
            // exchange for the sender.
            ScopedFd connection(::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC));
            if (connection.get() >= 0)
                Receive(connection.get());
        }
    }
}

void InstanceListener::Receive(int connection)
{
    ucred peer = {};
    socklen_t peerSize = sizeof(peer);
    // SO_PEERCRED gives the connecting process's credentials. A connection from another user is
    // closed without reading anything.
    if (::getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &peerSize) != 0 || peer.uid != ::geteuid())
    {
        DebuggerOutput("Refused a forwarded frame from another user\n");
        return;
    }
    SetTimeouts(connection, kPeerTimeout);
    unsigned char header[4];
    if (!ReceiveAll(connection, header, sizeof(header)))
        return;
    // Decodes the count as little-endian, mirroring SendInstanceFrame. The top byte is widened to
    // size_t before the 24-bit shift so the result cannot land in an int's sign bit.
    const std::size_t size =
        header[0] | (header[1] << 8) | (header[2] << 16) | (std::size_t{header[3]} << 24);
    // Checked before allocating, so a claimed count near 4 GiB never reaches the string
    // constructor.
    if (size > maxFrameBytes_)
    {
        DebuggerOutput(("Refused a forwarded frame of " + std::to_string(size) + " bytes\n").c_str());
        return;
    }
    std::string frame(size, '\0');
    if (!ReceiveAll(connection, frame.data(), size))
        return;
    {
        std::lock_guard<std::mutex> hold(lock_);
        frames_.push_back(std::move(frame));
    }
    // Sent only after the frame is queued, so a sender that got the answer knows a later
    // TakeFrames returns it.
    const char answer = 1;
    SendAll(connection, &answer, 1);
}
} // namespace platform
