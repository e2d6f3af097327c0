#pragma once

#include "service/service_store.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>

namespace httplib
{
class Server;
struct Request;
struct Response;
} // namespace httplib

struct ServiceConfig
{
    // Where the database file lives; made when missing.
    std::string dataFolder;
    std::string host = "127.0.0.1";
    // 0 lets the system pick a free port (see ServiceServer::Port).
    int port = 8910;
    // The identity text of a level by the name that score submissions give; "" when it is not known, and
    // then no signature for that level can be checked and its scores are refused. Called from the server's
    // threads, so it must be safe to call concurrently.
    std::function<std::string(const std::string& level)> levelIdentity;
};

// The local online service: accounts, score lists and signed scores, replays, level sharing and script
// error reports, answered on the engine's service paths over HTTP.
class ServiceServer
{
public:
    // Form fields and uploads beyond these are refused.
    static constexpr size_t kMaxReplayBytes = 4u << 20;
    static constexpr size_t kMaxLevelBytes = 16u << 20;
    static constexpr size_t kMaxRequestBytes = 24u << 20;
    // Error reports are kept up to this much of each text.
    static constexpr size_t kMaxReportText = 64u << 10;
    // Players in each score list.
    static constexpr uint32_t kScoreListSize = 10;
    // How long after a password login the backend login of that account is honoured.
    static constexpr int64_t kLoginGrantSeconds = 600;

    explicit ServiceServer(ServiceConfig config);
    ~ServiceServer();
    ServiceServer(const ServiceServer&) = delete;
    ServiceServer& operator=(const ServiceServer&) = delete;

    // Opens the store and binds the port; false with Error() when either fails.
    bool Start();
    // The bound port; 0 before Start.
    int Port() const { return port_; }
    std::string Error() const { return error_; }
    // Answers requests until Stop, which may come from any thread, before or while it serves. False when
    // serving failed.
    bool Serve();
    void Stop();

    ServiceStore& Store() { return store_; }

private:
    void AddRoutes();
    void Register(const httplib::Request& request, httplib::Response& response);
    void Login(const httplib::Request& request, httplib::Response& response);
    void BackendLogin(const httplib::Request& request, httplib::Response& response);
    void ScoreList(const httplib::Request& request, httplib::Response& response);
    void SubmitScore(const httplib::Request& request, httplib::Response& response);
    void ReplayDownload(const httplib::Request& request, httplib::Response& response);
    void LevelDownload(const httplib::Request& request, httplib::Response& response);
    void LevelUpload(const httplib::Request& request, httplib::Response& response);
    void ScriptError(const httplib::Request& request, httplib::Response& response);
    void FrontPage(const httplib::Request& request, httplib::Response& response);
    void LevelPage(const httplib::Request& request, httplib::Response& response);
    void UploadedPage(const httplib::Request& request, httplib::Response& response);

    ServiceConfig config_;
    ServiceStore store_;
    std::unique_ptr<httplib::Server> server_;
    int port_ = 0;
    std::string error_;
    std::atomic<bool> serving_ = false;
    std::atomic<bool> stopping_ = false;
};
