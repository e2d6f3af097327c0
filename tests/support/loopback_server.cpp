/*
 * Runs an httplib server on loopback in a background thread and turns each POST and GET into a
 * ReceivedRequest. Serve records that request and hands it to the route registered for its exact
 * path. Serve, Hold, SetReply and the public readers share lock_ and the condition variable
 * changed_: each recorded request and each reply counted notifies changed_, which WaitForRequests
 * waits on. The destructor sets stopping_ and notifies, so any Hold cuts its wait short before the
 * server is stopped and the thread joined. ClosedPort binds a loopback socket to a system-chosen
 * port without listening, and closes it on destruction.
 */
#include "tests/support/loopback_server.h"

#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

// Scans in arrival order and returns the first match, so a repeated name yields only its first
// value; an absent name and a field sent empty both give "", and HasField tells them apart.
std::string ReceivedRequest::Field(const std::string& name) const
{
    for (const ReceivedField& field : fields)
    {
        if (field.name == name)
            return field.value;
    }
    return "";
}

bool ReceivedRequest::HasField(const std::string& name) const
{
    return std::any_of(fields.begin(), fields.end(),
                       [&](const ReceivedField& field) { return field.name == name; });
}

// Keeps duplicates and arrival order, e.g. fields a, b, a give {"a", "b", "a"}.
std::vector<std::string> ReceivedRequest::FieldNames() const
{
    std::vector<std::string> names;
    for (const ReceivedField& field : fields)
        names.push_back(field.name);
    return names;
}

namespace
{
// Takes everything after the first "boundary=" up to the end of the header, so any text after the
// boundary stays in the result; a header without "boundary=" gives "".
std::string Boundary(const std::string& contentType)
{
    const std::string key = "boundary=";
    const auto at = contentType.find(key);
    return at == std::string::npos ? "" : contentType.substr(at + key.size());
}

// True when the body's announced length is that of "--" + boundary + "--\r\n".
bool IsBareCloseDelimiter(const httplib::Request& request)
{
    const std::string boundary = Boundary(request.get_header_value("Content-Type"));
    // For boundary "abc" the close delimiter "--abc--\r\n" is 3 + 6 = 9 bytes, so only
    // Content-Length "9" passes; the lengths are compared as strings, so a value with spaces or
    // leading zeros does not match.
    return !boundary.empty() && request.has_header("Content-Length") &&
           request.get_header_value("Content-Length") == std::to_string(boundary.size() + 6);
}
} // namespace

LoopbackServer::LoopbackServer() : server_(std::make_unique<httplib::Server>())
{
    // Handles POST; `content` streams the body, and for multipart it calls the first callback at
    // each part's header and the second with pieces of that part's data.
    auto withBody = [this](const httplib::Request& request, httplib::Response& response,
                           const httplib::ContentReader& content)
    {
        ReceivedRequest received;
        received.method = request.method;
        received.path = request.path;
        received.contentType = request.get_header_value("Content-Type");
        received.multipart = request.is_multipart_form_data();
        bool complete = true;
        if (received.multipart)
        {
            complete = content(
                [&](const httplib::MultipartFormData& part)
                {
                    // Each part opens a new field with an empty value, which the data callback
                    // below extends through back(); the part's header arrives before its data, so
                    // fields is not empty there.
                    received.fields.push_back({part.name, ""});
                    return true;
                },
                [&](const char* data, size_t length)
                {
                    received.fields.back().value.append(data, length);
                    return true;
                });
            // The HTTP library's multipart reader refuses a form without parts, which clients send as the
            // close delimiter alone: a body of just that length holds no part.
            if (!complete && received.fields.empty() && IsBareCloseDelimiter(request))
                complete = true;
        }
        else
        {
            complete = content(
                [&](const char* data, size_t length)
                {
                    received.body.append(data, length);
                    return true;
                });
        }
        if (!complete)
        {
            // Recorded all the same, so a test can see what the server could not read.
            std::lock_guard<std::mutex> guard(lock_);
            received_.push_back(received);
            changed_.notify_all();
            // The 400 is set here without consulting a route, and it is not counted in
            // repliesSent_.
            response.status = 400;
            return;
        }
        // Serve records the request, runs the route and waits out its delay before the response is
        // filled.
        SetReply(Serve(received), response);
    };
    // Handles GET: only method and path are kept, so contentType, fields and body stay empty.
    auto withoutBody = [this](const httplib::Request& request, httplib::Response& response)
    {
        ReceivedRequest received;
        received.method = request.method;
        received.path = request.path;
        SetReply(Serve(received), response);
    };
    // ".*" matches every path, so every POST and GET reaches these handlers, and routing by exact
    // path happens in Serve.
    server_->Post(".*", withBody);
    server_->Get(".*", withoutBody);

    // Binding in the constructor makes port_ and Url() valid as soon as it returns; a failed bind
    // leaves port_ 0, ready() false and no thread started.
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0)
    {
        port_ = 0;
        return;
    }
    // The socket listens from bind on, so connections made before this thread runs simply queue.
    thread_ = std::thread([this] { server_->listen_after_bind(); });
}

LoopbackServer::~LoopbackServer()
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        // Set under the lock before notifying, so any Hold waiting in a handler or in a trickled
        // body wakes and returns false, and the join below does not wait out pending delays.
        stopping_ = true;
    }
    changed_.notify_all();
    server_->stop();
    if (thread_.joinable())
        thread_.join();
}

std::string LoopbackServer::Url() const
{
    return "http://127.0.0.1:" + std::to_string(port_) + "/";
}

void LoopbackServer::Route(const std::string& path, Handler handler)
{
    std::lock_guard<std::mutex> guard(lock_);
    routes_[path] = std::move(handler);
}

void LoopbackServer::Answer(const std::string& path, const std::string& body, int status,
                            std::chrono::milliseconds delay)
{
    // The body, status and delay are captured by value; the route ignores the request, answers the
    // same every time and never trickles.
    Route(path, [body, status, delay](const ReceivedRequest&) { return Reply{body, status, delay}; });
}

// The request is recorded and the handler copied under the lock but run outside it, so a handler
// may call Route, Received or other locking members; an unmatched path gets a 404 "not found"
// reply.
Reply LoopbackServer::Serve(const ReceivedRequest& request)
{
    Handler handler;
    {
        std::lock_guard<std::mutex> guard(lock_);
        received_.push_back(request);
        const auto found = routes_.find(request.path);
        if (found != routes_.end())
            handler = found->second;
    }
    changed_.notify_all();
    Reply reply = handler ? handler(request) : Reply{"not found", 404};
    // Hold's result is ignored: on stop the wait ends early, and the reply is still returned and
    // counted.
    Hold(reply.delay);
    {
        std::lock_guard<std::mutex> guard(lock_);
        // Counted after the delay but before httplib writes the response, so RepliesSent can run
        // ahead of the bytes sent, and a trickled body counts before its first byte.
        ++repliesSent_;
    }
    changed_.notify_all();
    return reply;
}

bool LoopbackServer::Hold(std::chrono::milliseconds delay)
{
    std::unique_lock<std::mutex> guard(lock_);
    // A zero or negative delay skips the wait; the result still reports whether the server is
    // stopping.
    if (delay.count() > 0)
        changed_.wait_for(guard, delay, [this] { return stopping_; });
    return !stopping_;
}

void LoopbackServer::SetReply(const Reply& reply, httplib::Response& response)
{
    response.status = reply.status;
    if (reply.trickle.count() <= 0)
    {
        response.set_content(reply.body, "application/octet-stream");
        return;
    }
    // httplib calls the provider with the offset of the next byte, and each call writes one byte
    // after one Hold, so a 3-byte body with a 100 ms trickle takes about 300 ms. False after a
    // stop aborts the send. The body is copied because `reply` is a temporary gone once SetReply
    // returns.
    response.set_content_provider(
        reply.body.size(), "application/octet-stream",
        [this, body = reply.body, trickle = reply.trickle](size_t offset, size_t, httplib::DataSink& sink)
        { return Hold(trickle) && sink.write(body.data() + offset, 1); });
}

std::vector<ReceivedRequest> LoopbackServer::Received() const
{
    std::lock_guard<std::mutex> guard(lock_);
    // Returns a copy, a snapshot that later requests do not change.
    return received_;
}

size_t LoopbackServer::RepliesSent() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return repliesSent_;
}

bool LoopbackServer::WaitForRequests(size_t count, std::chrono::milliseconds deadline) const
{
    std::unique_lock<std::mutex> guard(lock_);
    // Counts every recorded request, including those answered 400, rather than replies; it is
    // woken by Serve's notifications, and a count already reached returns true at once.
    return changed_.wait_for(guard, deadline, [&] { return received_.size() >= count; });
}

ClosedPort::ClosedPort()
{
    // Port 0 lets the system choose, and getsockname reads back the port it picked; any failure
    // returns early with port_ left at 0, so Url() then names port 0.
    socket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket_ < 0)
        return;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof(address);
    if (::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return;
    port_ = ntohs(address.sin_port);
}

ClosedPort::~ClosedPort()
{
    // Closes only a socket that was actually opened.
    if (socket_ >= 0)
        ::close(socket_);
}

std::string ClosedPort::Url() const
{
    return "http://127.0.0.1:" + std::to_string(port_) + "/";
}
