#pragma once

#include <cstdint>
#include <string>

// The pieces of the script host that reach the online service, which lives in a library above this one.
// The application installs them; without them the host simply does not send or poll.

// A login request that the account code handed to the host; polled once per logic frame.
class PendingLogin
{
public:
    virtual ~PendingLogin() = default;
    // True once the request's transfer has ended.
    virtual bool IsDone() = 0;
    // Parses the reply as a login reply; true (and the user id) when the login succeeded.
    virtual bool ParseReply(uint32_t& userId) = 0;
    // Sends the same request again.
    virtual void Submit() = 0;
};

// Sends one script error report (the exception text, the call stack and the scripts' tracking version) to
// the service's error-report path. The reply is not looked at.
class ScriptErrorReporter
{
public:
    virtual ~ScriptErrorReporter() = default;
    virtual void Send(const std::string& description, const std::string& callStack, uint32_t version) = 0;
};
