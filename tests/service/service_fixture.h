#pragma once

// Test helper: the real service on a free port of 127.0.0.1 over a fresh data folder; the engine's own
// requests to it, pumped to their end as the logic thread pumps them; and a plain libcurl client for forms
// that the engine never sends.

#include "online/http_manager.h"
#include "online/http_request.h"
#include "service/service_server.h"
#include "tests/support/temp_dir.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

struct HttpReply
{
    long status = 0;
    std::string body;
};

using FormFields = std::vector<std::pair<std::string, std::string>>;

namespace http_detail
{
inline size_t Collect(char* data, size_t size, size_t count, void* body)
{
    static_cast<std::string*>(body)->append(data, size * count);
    return size * count;
}

// Performs and cleans up the handle; a transfer that fails is a test failure unless `mayFail`.
inline HttpReply Perform(CURL* curl, const std::string& url, bool mayFail = false)
{
    HttpReply reply;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.body);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 20L);
    const CURLcode result = curl_easy_perform(curl);
    if (!mayFail)
    {
        EXPECT_EQ(result, CURLE_OK) << curl_easy_strerror(result);
    }
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
    curl_easy_cleanup(curl);
    return reply;
}
} // namespace http_detail

// A multipart POST with the fields in the given order; values may hold any byte. `mayFail` for a service
// that may go away meanwhile (status 0 then).
inline HttpReply PostForm(const std::string& url, const FormFields& fields, bool mayFail = false)
{
    CURL* curl = curl_easy_init();
    curl_mime* form = curl_mime_init(curl);
    for (const auto& [name, value] : fields)
    {
        curl_mimepart* part = curl_mime_addpart(form);
        curl_mime_name(part, name.c_str());
        curl_mime_data(part, value.data(), value.size());
    }
    curl_easy_setopt(curl, CURLOPT_MIMEPOST, form);
    HttpReply reply = http_detail::Perform(curl, url, mayFail);
    curl_mime_free(form);
    return reply;
}

// A POST of a URL-encoded form, which the engine never sends.
inline HttpReply PostUrlEncoded(const std::string& url, const std::string& body)
{
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
    return http_detail::Perform(curl, url);
}

inline HttpReply GetUrl(const std::string& url)
{
    return http_detail::Perform(curl_easy_init(), url);
}

struct RequestRelease
{
    void operator()(qo_http_request* request) const { request->Release(); }
};
using RequestRef = std::unique_ptr<qo_http_request, RequestRelease>;

class EngineClient
{
public:
    explicit EngineClient(std::string baseUrl) : baseUrl_(std::move(baseUrl)) {}

    // A request to `path` with the fields; `finish` may add to the form (a signature) before it goes.
    RequestRef Send(const std::string& path, const FormFields& fields,
                    const std::function<void(qo_http_request&)>& finish = {})
    {
        RequestRef request(new qo_http_request(&manager_));
        request->SetUrl(baseUrl_ + path);
        for (const auto& [name, value] : fields)
            request->AddVarData(name, value.data(), static_cast<uint32_t>(value.size()));
        if (finish)
            finish(*request);
        request->submit();
        Finish(*request, path);
        return request;
    }

    std::string SendText(const std::string& path, const FormFields& fields)
    {
        return Send(path, fields)->get_result_string();
    }

    // Sends a finished request again, byte for byte what it sent before; the new reply's text.
    std::string Resend(qo_http_request& request)
    {
        request.submit();
        Finish(request, "resent");
        return request.get_result_string();
    }

private:
    void Finish(qo_http_request& request, const std::string& what)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (request.get_state() == 0 && std::chrono::steady_clock::now() < deadline)
        {
            manager_.Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(request.get_state(), 1) << what;
    }

    std::string baseUrl_;
    qoHttpManager manager_;
};

// Levels whose identity the test service knows, by name.
inline const std::map<std::string, std::string> kKnownLevels = {{"downhill", "0f3a9c4e12ab77d0"},
                                                                {"cliffs", "a1b2c3d4e5f60718"}};

class ServiceFixture : public ::testing::Test
{
protected:
    void SetUp() override { StartService(); }
    void TearDown() override { StopService(); }

    void StartService()
    {
        ServiceConfig config;
        config.dataFolder = (data_ / "service").string();
        config.port = 0;
        config.levelIdentity = levelIdentity_;
        config.maxStoredLevelBytes = maxStoredLevelBytes_;
        server_ = std::make_unique<ServiceServer>(config);
        ASSERT_TRUE(server_->Start()) << server_->Error();
        serving_ = std::thread([this] { server_->Serve(); });
    }

    void StopService()
    {
        if (!server_)
            return;
        server_->Stop();
        serving_.join();
        server_.reset();
    }

    std::string Url(const std::string& path) const
    {
        return "http://127.0.0.1:" + std::to_string(server_->Port()) + path;
    }

    HttpReply Post(const std::string& path, const FormFields& fields) const
    {
        return PostForm(Url(path), fields);
    }
    HttpReply Get(const std::string& path) const { return GetUrl(Url(path)); }
    // The engine's requests, on a request manager of their own.
    EngineClient Engine() const { return EngineClient(Url("")); }

    // How the service finds a level's identity; a test may replace it before restarting the service.
    std::function<std::string(const std::string&)> levelIdentity_ = [](const std::string& level)
    {
        const auto found = kKnownLevels.find(level);
        return found == kKnownLevels.end() ? std::string() : found->second;
    };
    uint64_t maxStoredLevelBytes_ = ServiceConfig().maxStoredLevelBytes;
    TempDir data_;
    std::unique_ptr<ServiceServer> server_;
    std::thread serving_;
};
