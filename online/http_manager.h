#pragma once

#include <curl/curl.h>

#include <map>
#include <vector>

class qo_http_request;

// A transfer that moves fewer bytes a second than this for the whole window ends as failed, so a service
// that trickles its reply cannot hold a request open for ever.
struct HttpLowSpeedLimit
{
    long bytesPerSecond = 100;
    long seconds = 30;
};

// Drives every request's transfer through one libcurl multi handle. The logic thread pumps it once per
// frame; a pump never waits on the network. Easy handles of finished transfers are kept and reused.
class qoHttpManager
{
public:
    // Connections that take longer are given up.
    static constexpr long kConnectTimeoutMs = 10000;

    explicit qoHttpManager(HttpLowSpeedLimit lowSpeed = {});
    ~qoHttpManager();
    qoHttpManager(const qoHttpManager&) = delete;
    qoHttpManager& operator=(const qoHttpManager&) = delete;

    // One pump: moves every transfer on and marks the finished ones (state 1), letting go of their handles.
    void Update();
    // Sleeps until a transfer has something to do or `timeoutMs` passes, for a caller that must wait for a
    // reply without spinning.
    void Wait(int timeoutMs);

    // An easy handle, reset: an idle one when there is one, else a new one. Null when libcurl has none.
    CURL* AcquireHandle();
    // Starts the request's transfer on `easy`; the manager holds a reference until it ends.
    void AddRequest(qo_http_request* request, CURL* easy);
    // Takes `easy` out of the multi handle, drops the reference of the request that used it, and keeps the
    // handle for reuse.
    void ReleaseHandle(CURL* easy);

    // Transfers under way, and easy handles kept for reuse.
    size_t ActiveCount() const { return active_.size(); }
    size_t IdleCount() const { return idle_.size(); }
    HttpLowSpeedLimit LowSpeed() const { return lowSpeed_; }

private:
    CURLM* multi_ = nullptr;
    HttpLowSpeedLimit lowSpeed_;
    std::map<CURL*, qo_http_request*> active_;
    std::vector<CURL*> idle_;
};
