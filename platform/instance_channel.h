#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace platform
{
// How a later start of the program hands text to the running one: a Unix socket that the running
// instance listens on. One connection carries one frame (a 32-bit little-endian byte count, then the
// bytes); the listener answers with one byte once the frame is queued, and closes.

// The largest frame either side accepts.
inline constexpr std::size_t kMaxInstanceFrameBytes = 32768;

// Sends `text` as one frame and waits up to `timeout` for the answer. False when nobody listens at
// `socketPath`, the text is longer than kMaxInstanceFrameBytes, or no answer comes in time.
bool SendInstanceFrame(const std::filesystem::path& socketPath, std::string_view text,
                       std::chrono::milliseconds timeout);

// Listens at `socketPath` on a thread of its own and queues each frame it receives whole. A frame is
// taken only from a process of this user; a longer one than `maxFrameBytes`, or one that does not
// arrive in time, is refused and never read beyond its count.
class InstanceListener
{
public:
    explicit InstanceListener(const std::filesystem::path& socketPath,
                              std::size_t maxFrameBytes = kMaxInstanceFrameBytes);
    ~InstanceListener();
    InstanceListener(const InstanceListener&) = delete;
    InstanceListener& operator=(const InstanceListener&) = delete;

    // False when the socket could not be made; nothing arrives then.
    bool listening() const { return listenFd_ >= 0; }
    // The frames received since the last call, oldest first.
    std::vector<std::string> TakeFrames();

private:
    void Run();
    void Receive(int connection);

    std::filesystem::path socketPath_;
    std::size_t maxFrameBytes_;
    int listenFd_ = -1;
    int wakeFd_ = -1;
    std::thread thread_;
    std::mutex lock_;
    std::vector<std::string> frames_;
};
} // namespace platform
