#include "service/service_server.h"

#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <algorithm>

#include <exception>
#include <thread>

ServiceServer::ServiceServer(ServiceConfig config)
    : config_(std::move(config)), server_(std::make_unique<httplib::Server>())
{
}

ServiceServer::~ServiceServer()
{
    Stop();
}

bool ServiceServer::Start()
{
    if (!store_.Open(config_.dataFolder))
    {
        error_ = store_.Error();
        return false;
    }
    // The library's default also sets SO_REUSEPORT, which lets a second service bind the same port and
    // quietly take half of the connections; address reuse alone only allows a quick restart. Accepted
    // sockets inherit TCP_NODELAY from the listening one: a reply goes out in two writes (head, body), and
    // with Nagle's algorithm the second waits for the client's delayed acknowledgement, some 40 ms, on
    // every request after a kept connection's first.
    server_->set_tcp_nodelay(true);
    server_->set_socket_options(
        [this](int socket)
        {
            const int yes = 1;
            setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
            setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof(yes));
            listenSocket_ = socket;
        });
    server_->new_task_queue = [] { return new httplib::ThreadPool(WorkerCount()); };
    server_->set_payload_max_length(kMaxRequestBytes);
    server_->set_read_timeout(kReadTimeoutSeconds, 0);
    server_->set_write_timeout(kWriteTimeoutSeconds, 0);
    server_->set_keep_alive_timeout(kKeepAliveSeconds);
    server_->set_keep_alive_max_count(kKeepAliveRequests);
    server_->set_exception_handler(
        [](const httplib::Request&, httplib::Response& response, std::exception_ptr)
        {
            response.status = 500;
            response.set_content("9_Service error.", "text/plain");
        });
    // The HTTP library refuses some forms before any route sees them (an empty multipart body among
    // them); the engine's text parser then reads why.
    server_->set_error_handler(httplib::Server::HandlerWithResponse(
        [](const httplib::Request&, httplib::Response& response)
        {
            if (!response.body.empty() || (response.status != 400 && response.status != 413))
                return httplib::Server::HandlerResponse::Unhandled;
            response.set_content(response.status == 413 ? "2_The request is too large."
                                                        : "2_The request is not a valid form.",
                                 "text/plain");
            return httplib::Server::HandlerResponse::Handled;
        }));
    AddRoutes();
    if (config_.port == 0)
        port_ = server_->bind_to_any_port(config_.host);
    else if (server_->bind_to_port(config_.host, config_.port))
        port_ = config_.port;
    // The library listens with a queue of 5: the handshakes of a burst of clients beyond that are dropped
    // and retried for seconds, longer than the read time-out gives their requests.
    if (port_ > 0 && listenSocket_ >= 0)
        listen(listenSocket_, SOMAXCONN);
    if (port_ <= 0)
    {
        port_ = 0;
        error_ = "cannot listen on " + config_.host + ":" + std::to_string(config_.port);
        return false;
    }
    return true;
}

size_t ServiceServer::WorkerCount()
{
    return std::max<size_t>(32, 16 * std::thread::hardware_concurrency());
}

bool ServiceServer::Serve()
{
    serving_ = true;
    // A stop that came first wins; one that comes later waits until the server runs, then ends it.
    const bool served = !stopping_ && port_ > 0 && server_->listen_after_bind();
    serving_ = false;
    return served || stopping_;
}

void ServiceServer::Stop()
{
    stopping_ = true;
    while (serving_ && !server_->is_running())
        std::this_thread::yield();
    server_->stop();
}

void ServiceServer::AddRoutes()
{
    using Method = void (ServiceServer::*)(const httplib::Request&, httplib::Response&);
    const auto route = [this](Method method)
    {
        return [this, method](const httplib::Request& request, httplib::Response& response)
        { (this->*method)(request, response); };
    };

    // Backend paths carry the index that set_backend_index gave, any one of them serves.
    server_->Post("/gi/register\\.php", route(&ServiceServer::Register));
    server_->Post("/gi/login\\.php", route(&ServiceServer::Login));
    server_->Post("/backend\\d{1,10}/login_vorne_debug\\.php", route(&ServiceServer::BackendLogin));
    server_->Post("/backend\\d{1,10}/get_scores\\.php", route(&ServiceServer::ScoreList));
    server_->Post("/backend\\d{1,10}/submit_score\\.php", route(&ServiceServer::SubmitScore));
    server_->Post("/backend\\d{1,10}/get_replay\\.php", route(&ServiceServer::ReplayDownload));
    server_->Post("/gi/downloader\\.php", route(&ServiceServer::LevelDownload));
    server_->Post("/gi/uploaderBackend\\.php", route(&ServiceServer::LevelUpload));
    server_->Post("/tracking/add_error_script\\.php", route(&ServiceServer::ScriptError));
    // Pages that the game opens in the browser.
    server_->Get("/", route(&ServiceServer::FrontPage));
    server_->Get("/gi/uploader\\.php", route(&ServiceServer::UploadedPage));
    server_->Get("/(\\d{1,10})/[^/]*/?", route(&ServiceServer::LevelPage));
}
