#pragma once

#include "service/per_minute_limit.h"
#include "service/service_store.h"

#include <atomic>
#include <ctime>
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
    // Uploads are refused once the levels stored would pass this many bytes with them: room for over a
    // hundred of the largest levels and thousands of ordinary ones.
    uint64_t maxStoredLevelBytes = uint64_t{256} << 20;
};

// The local online service: accounts, score lists and signed scores, replays, level sharing and script
// error reports, answered on the engine's service paths over HTTP.
class ServiceServer
{
public:
    // Form fields and uploads beyond these are refused. The largest level the engine writes (10,000
    // segments) is about 2.3 MB.
    static constexpr size_t kMaxReplayBytes = 4u << 20;
    static constexpr size_t kMaxLevelBytes = 4u << 20;
    static constexpr size_t kMaxRequestBytes = kMaxLevelBytes + (64u << 10);
    // Error reports are kept up to this much of each text, and taken from one address at most this often.
    static constexpr size_t kMaxReportText = 64u << 10;
    static constexpr uint32_t kReportsPerMinute = 30;
    // Players in each score list.
    static constexpr uint32_t kScoreListSize = 10;
    // A password login allows one backend login of that account within this time: the game sends it at
    // once, and its login poll may have to send it again.
    static constexpr int64_t kLoginGrantSeconds = 30;
    // A login key signs runs until it has not been used for this long.
    static constexpr int64_t kSessionIdleSeconds = 24 * 3600;
    // A client that sends nothing for this long in the middle of a request, or between requests on a kept
    // connection, is disconnected: it would hold a worker. A kept connection also ends after as many
    // requests.
    static constexpr time_t kReadTimeoutSeconds = 3;
    static constexpr time_t kWriteTimeoutSeconds = 5;
    static constexpr time_t kKeepAliveSeconds = 3;
    static constexpr size_t kKeepAliveRequests = 100;
    // Each worker serves one connection at a time, so there are many more than cores: idle and slow
    // clients wait in their own threads while the rest go on.
    static size_t WorkerCount();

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
    PerMinuteLimit reports_{kReportsPerMinute};
    std::unique_ptr<httplib::Server> server_;
    int port_ = 0;
    // The listening socket, once bound.
    int listenSocket_ = -1;
    std::string error_;
    std::atomic<bool> serving_ = false;
    std::atomic<bool> stopping_ = false;
};
