#include "platform/instance_channel.h"
#include "tests/support/temp_dir.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using platform::InstanceListener;

namespace
{
// A client that writes raw bytes, to send what SendInstanceFrame never would.
class RawClient
{
public:
    explicit RawClient(const std::filesystem::path& socketPath)
    {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, socketPath.c_str(), sizeof(address.sun_path) - 1);
        connected_ = ::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
        timeval limit = {5, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
    }
    ~RawClient() { ::close(fd_); }

    bool connected() const { return connected_; }
    void Send(const std::string& bytes)
    {
        ASSERT_EQ(::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
    }
    void EndSending() { ::shutdown(fd_, SHUT_WR); }
    // The listener's answer: 1 once it queued the frame, or -1 when it closed without answering.
    int Answer()
    {
        char answer = 0;
        return ::recv(fd_, &answer, 1, 0) == 1 ? answer : -1;
    }

private:
    int fd_ = -1;
    bool connected_ = false;
};

std::string Header(uint32_t size)
{
    return {static_cast<char>(size & 0xFF), static_cast<char>((size >> 8) & 0xFF),
            static_cast<char>((size >> 16) & 0xFF), static_cast<char>(size >> 24)};
}

class InstanceChannel : public ::testing::Test
{
protected:
    TempDir dir_;
    std::filesystem::path socket_ = dir_ / "instance.sock";
};
} // namespace

TEST_F(InstanceChannel, FramesArriveIntactAndInOrder)
{
    InstanceListener listener(socket_);
    ASSERT_TRUE(listener.listening());
    struct stat info = {};
    ASSERT_EQ(::stat(socket_.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    const std::vector<std::string> frames = {
        "\"ravelwick://install/12/my level\"",
        "",
        std::string("with\0nul and \xC3\xA9", 16),
        std::string(platform::kMaxInstanceFrameBytes, 'x'),
    };
    for (const std::string& frame : frames)
        EXPECT_TRUE(platform::SendInstanceFrame(socket_, frame, 5s));
    // The answer comes once the frame is queued, so nothing is still on its way.
    EXPECT_EQ(listener.TakeFrames(), frames);
    EXPECT_TRUE(listener.TakeFrames().empty());
}

TEST_F(InstanceChannel, OnlyTheAnnouncedBytesAreRead)
{
    InstanceListener listener(socket_);
    RawClient client(socket_);
    ASSERT_TRUE(client.connected());
    client.Send(Header(5) + "helloEXTRA");
    EXPECT_EQ(client.Answer(), 1);
    EXPECT_EQ(listener.TakeFrames(), std::vector<std::string>{"hello"});
}

TEST_F(InstanceChannel, OversizedAndCutFramesAreRefused)
{
    InstanceListener listener(socket_, 64);
    {
        RawClient tooLong(socket_);
        tooLong.Send(Header(65) + std::string(65, 'x'));
        EXPECT_EQ(tooLong.Answer(), -1);
    }
    {
        // A count that a 32-bit length could overflow into a huge allocation.
        RawClient huge(socket_);
        huge.Send(Header(0xFFFFFFFFu));
        EXPECT_EQ(huge.Answer(), -1);
    }
    {
        RawClient cut(socket_);
        cut.Send(Header(10) + "abc");
        cut.EndSending();
        EXPECT_EQ(cut.Answer(), -1);
    }
    {
        RawClient cutHeader(socket_);
        cutHeader.Send("\x02");
        cutHeader.EndSending();
        EXPECT_EQ(cutHeader.Answer(), -1);
    }
    EXPECT_TRUE(listener.TakeFrames().empty());
    // The sender refuses what no listener would take, and the listener still serves the next peer.
    EXPECT_FALSE(
        platform::SendInstanceFrame(socket_, std::string(platform::kMaxInstanceFrameBytes + 1, 'x'), 5s));
    EXPECT_TRUE(platform::SendInstanceFrame(socket_, std::string(64, 'y'), 5s));
    EXPECT_EQ(listener.TakeFrames(), std::vector<std::string>{std::string(64, 'y')});
}

TEST_F(InstanceChannel, NothingIsSentWithoutAListener)
{
    EXPECT_FALSE(platform::SendInstanceFrame(socket_, "\"ravelwick://replay/5\"", 5s));
    {
        InstanceListener first(socket_);
        ASSERT_TRUE(first.listening());
    }
    // The listener takes its socket file with it.
    EXPECT_FALSE(std::filesystem::exists(socket_));

    // A socket file left by an instance that was killed: nobody answers there, and the next
    // listener takes its place.
    pid_t crashed = ::fork();
    if (crashed == 0)
    {
        new InstanceListener(socket_);
        ::_exit(0);
    }
    ::waitpid(crashed, nullptr, 0);
    ASSERT_TRUE(std::filesystem::exists(socket_));
    EXPECT_FALSE(platform::SendInstanceFrame(socket_, "x", 5s));
    InstanceListener next(socket_);
    ASSERT_TRUE(next.listening());
    EXPECT_TRUE(platform::SendInstanceFrame(socket_, "x", 5s));
    EXPECT_EQ(next.TakeFrames(), std::vector<std::string>{"x"});

    // A path too long for a socket address is refused on both sides.
    const std::filesystem::path tooLong = dir_ / std::string(120, 's');
    EXPECT_FALSE(InstanceListener(tooLong).listening());
    EXPECT_FALSE(platform::SendInstanceFrame(tooLong, "x", 5s));
}

TEST_F(InstanceChannel, FramesFromAnotherUserAreRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to connect as another user";
    InstanceListener listener(socket_);
    ASSERT_TRUE(listener.listening());
    // Open the way in, so that only the listener's own check stands between the other user and it.
    std::filesystem::permissions(dir_.path(), std::filesystem::perms(0755));
    std::filesystem::permissions(socket_, std::filesystem::perms(0666));
    pid_t child = ::fork();
    if (child == 0)
    {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        ::_exit(platform::SendInstanceFrame(socket_, "\"ravelwick://replay/5\"", 5s) ? 1 : 0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(listener.TakeFrames().empty());
}
