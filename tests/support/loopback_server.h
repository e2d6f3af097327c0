#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib
{
class Server;
struct Response;
} // namespace httplib

// One form field as the server read it.
struct ReceivedField
{
    std::string name;
    std::string value;
};

// A request as the server saw it. Multipart forms are parsed by the server's HTTP library, so what a test
// reads here does not lean on the client's own idea of the format.
struct ReceivedRequest
{
    std::string method;
    std::string path;
    std::string contentType;
    bool multipart = false;
    std::vector<ReceivedField> fields; // in the order they arrived
    std::string body;                  // the raw body of a request that is not multipart

    // The value of the first field of that name; "" when there is none.
    std::string Field(const std::string& name) const;
    bool HasField(const std::string& name) const;
    std::vector<std::string> FieldNames() const;
};

// What a route answers.
struct Reply
{
    std::string body;
    int status = 200;
    // The reply is held back this long (cut short when the server stops).
    std::chrono::milliseconds delay{0};
    // When set, the body goes out one byte at a time, each this long after the one before.
    std::chrono::milliseconds trickle{0};
};

// A real HTTP/1.1 server on 127.0.0.1 at a port the system picks, serving on threads of its own until it
// goes. Each path answers through its route; an unknown path answers 404. Every request is recorded.
class LoopbackServer
{
public:
    using Handler = std::function<Reply(const ReceivedRequest&)>;

    LoopbackServer();
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    bool ready() const { return port_ > 0; }
    int port() const { return port_; }
    // "http://127.0.0.1:<port>/".
    std::string Url() const;

    // `path` as the request names it, such as "/gi/login.php". A later route for a path replaces the earlier.
    void Route(const std::string& path, Handler handler);
    void Answer(const std::string& path, const std::string& body, int status = 200,
                std::chrono::milliseconds delay = std::chrono::milliseconds(0));

    std::vector<ReceivedRequest> Received() const;
    // Requests whose reply has gone out.
    size_t RepliesSent() const;
    // True once `count` requests have arrived; false when the deadline passes first.
    bool WaitForRequests(size_t count, std::chrono::milliseconds deadline) const;

private:
    Reply Serve(const ReceivedRequest& request);
    // Sleeps for the delay unless the server stops first; false when it stopped.
    bool Hold(std::chrono::milliseconds delay);
    void SetReply(const Reply& reply, httplib::Response& response);

    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
    mutable std::mutex lock_;
    mutable std::condition_variable changed_;
    bool stopping_ = false;
    std::map<std::string, Handler> routes_;
    std::vector<ReceivedRequest> received_;
    size_t repliesSent_ = 0;
};

// A port on 127.0.0.1 where nothing accepts connections: held bound but not listening, so a connection is
// refused at once and no other program can take the port meanwhile.
class ClosedPort
{
public:
    ClosedPort();
    ~ClosedPort();
    ClosedPort(const ClosedPort&) = delete;
    ClosedPort& operator=(const ClosedPort&) = delete;

    int port() const { return port_; }
    std::string Url() const;

private:
    int socket_ = -1;
    int port_ = 0;
};
