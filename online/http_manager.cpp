#include "online/http_manager.h"

#include "online/http_request.h"

#include <chrono>
#include <thread>

qoHttpManager::qoHttpManager(HttpLowSpeedLimit lowSpeed) : multi_(curl_multi_init()), lowSpeed_(lowSpeed) {}

qoHttpManager::~qoHttpManager()
{
    // Each transfer still running leaves the multi handle before the multi handle goes, and its request
    // forgets the handle before the reference is dropped, so no request reaches back into a half-gone
    // manager.
    while (!active_.empty())
    {
        const auto [easy, request] = *active_.begin();
        active_.erase(active_.begin());
        if (multi_ != nullptr)
            curl_multi_remove_handle(multi_, easy);
        request->Detach();
        curl_easy_cleanup(easy);
        request->Release();
    }
    if (multi_ != nullptr)
        curl_multi_cleanup(multi_);
    for (CURL* easy : idle_)
        curl_easy_cleanup(easy);
}

CURL* qoHttpManager::AcquireHandle()
{
    if (multi_ == nullptr)
        return nullptr;
    CURL* easy = nullptr;
    if (!idle_.empty())
    {
        easy = idle_.front();
        idle_.erase(idle_.begin());
    }
    else
    {
        easy = curl_easy_init();
    }
    if (easy != nullptr)
        curl_easy_reset(easy);
    return easy;
}

void qoHttpManager::AddRequest(qo_http_request* request, CURL* easy)
{
    curl_multi_add_handle(multi_, easy);
    request->AddRef();
    active_[easy] = request;
}

void qoHttpManager::ReleaseHandle(CURL* easy)
{
    if (multi_ != nullptr)
        curl_multi_remove_handle(multi_, easy);
    idle_.push_back(easy);
    const auto found = active_.find(easy);
    if (found == active_.end())
        return;
    qo_http_request* request = found->second;
    active_.erase(found);
    request->Detach();
    // The last thing: this may free the request.
    request->Release();
}

void qoHttpManager::Wait(int timeoutMs)
{
    // Without a multi handle there is nothing to wait on, and with no transfers libcurl sleeps the time.
    if (multi_ == nullptr)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs));
        return;
    }
    curl_multi_poll(multi_, nullptr, 0, timeoutMs, nullptr);
}

void qoHttpManager::Update()
{
    if (multi_ == nullptr)
        return;
    int running = 0;
    curl_multi_perform(multi_, &running);
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_, &queued))
    {
        if (message->msg != CURLMSG_DONE)
            continue;
        CURL* easy = message->easy_handle;
        const CURLcode result = message->data.result;
        const auto found = active_.find(easy);
        if (found == active_.end())
            continue;
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        found->second->Finished(result, status);
        // A finished transfer gives its handle back at once; the scripts' own reference keeps the request
        // and its reply readable.
        ReleaseHandle(easy);
    }
}
