/*
 * Keeps one instance per user through two files named alike in the user's private runtime folder.
 * One is a lock taken at start; the other is a socket that the running instance listens on and
 * that a later start writes its command line to. When there is no such folder every step gives
 * way: the lock counts as held, forwarding fails and nothing listens.
 */
#include "online/single_instance.h"

#include "core/debug_stream.h"
#include "platform/xdg_folders.h"

namespace
{
constexpr const char* kInstanceName = "Vfsnjvona-1.4";
constexpr std::chrono::milliseconds kForwardTimeout{5000};

std::filesystem::path InstanceFile(const char* extension)
{
    std::filesystem::path folder = platform::PrivateRuntimeFolder("ravelwick");
    // An empty path stands for "no folder" all the way through, so callers test empty() rather
    // than handling an error.
    return folder.empty() ? folder : folder / (std::string(kInstanceName) + extension);
}
} // namespace

bool AcquireSingleInstanceMutex(std::unique_ptr<platform::InstanceLock>& holder)
{
    std::filesystem::path file = InstanceFile(".lock");
    if (file.empty())
    {
        debugStream << "No private runtime folder: running without the single-instance check\n";
        return true;
    }
    holder = std::make_unique<platform::InstanceLock>(file);
    if (holder->state() == platform::InstanceLock::State::HeldElsewhere)
    {
        holder.reset();
        return false;
    }
    if (holder->state() == platform::InstanceLock::State::Unavailable)
        debugStream << "Could not open " << file.string() << ": running without the single-instance check\n";
    return true;
}

bool ForwardUrlToRunningInstance(const std::string& commandLine)
{
    std::filesystem::path socket = InstanceFile(".sock");
    return !socket.empty() && platform::SendInstanceFrame(socket, commandLine, kForwardTimeout);
}

std::unique_ptr<platform::InstanceListener> ListenForForwardedUrls()
{
    std::filesystem::path socket = InstanceFile(".sock");
    if (socket.empty())
        return nullptr;
    auto listener = std::make_unique<platform::InstanceListener>(socket);
    if (!listener->listening())
    {
        debugStream << "Could not listen at " << socket.string() << "\n";
        return nullptr;
    }
    return listener;
}
