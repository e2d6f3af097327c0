#include "app/window_procedure.h"

#include "core/input.h"

std::atomic<bool> g_windowClosed{false};

namespace
{
std::function<void(const std::string&)>& ProtocolUrlHandler()
{
    static std::function<void(const std::string&)> handler;
    return handler;
}
} // namespace

int WheelNotches(int wheelDelta)
{
    return wheelDelta / 120;
}

void SetProtocolUrlHandler(std::function<void(const std::string&)> handler)
{
    ProtocolUrlHandler() = std::move(handler);
}

long WndProc(const platform::WindowMessage& message)
{
    using platform::MessageType;
    switch (message.type)
    {
    case MessageType::Close:
        platform::DestroyMainWindow();
        g_windowClosed = true;
        return 0;
    case MessageType::Destroy:
        return 0;
    case MessageType::CopyData:
    {
        // Only what was carried, up to its first NUL.
        std::string url(message.data.c_str());
        if (ProtocolUrlHandler())
            ProtocolUrlHandler()(url);
        return 0;
    }
    case MessageType::SysKeyDown:
    case MessageType::SysKeyUp:
    case MessageType::SysChar:
        // Swallowed, so Alt and F10 never reach a system menu; the main loop tests Alt+F4 itself.
        return 0;
    case MessageType::MouseWheel:
        AddScrollNotches(static_cast<float>(WheelNotches(message.wheelDelta)));
        return 0;
    default:
        return 0;
    }
}
