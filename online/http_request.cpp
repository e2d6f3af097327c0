#include "online/http_request.h"

#include "core/debug_stream.h"
#include "core/memory_pool.h"
#include "online/accounts.h"
#include "online/http_manager.h"
#include "wire/backend_login.h"
#include "wire/replay_reply.h"
#include "wire/score_list_reply.h"
#include "wire/score_signature.h"
#include "wire/text_reply.h"

#include <cstring>
#include <optional>

void qo_http_request::PoolDelete::operator()(uint8_t* block) const
{
    PoolFree(block);
}

qo_http_request::qo_http_request(qoHttpManager* manager) : manager_(manager) {}

qo_http_request::~qo_http_request()
{
    // The manager holds a reference while a transfer runs, so a request that goes has none left; a handle
    // is given back all the same rather than left in the multi handle.
    if (easy_ != nullptr && manager_ != nullptr)
        manager_->ReleaseHandle(easy_);
    Detach();
}

void qo_http_request::Release()
{
    if (--references_ == 0)
        delete this;
}

void qo_http_request::AddVarData(const std::string& name, const void* bytes, uint32_t length)
{
    Var var;
    // A pool block of at least one byte, so an empty value still has storage to point at.
    var.bytes.reset(static_cast<uint8_t*>(PoolAlloc(length == 0 ? 1 : length)));
    if (var.bytes == nullptr)
    {
        debugStream << "Out of memory for form field " << name << "\n";
        return;
    }
    if (length != 0)
        std::memcpy(var.bytes.get(), bytes, length);
    var.length = length;
    vars_[name] = std::move(var);
}

void qo_http_request::add_var(const std::string& name, const std::string& value)
{
    AddVarData(name, value.data(), static_cast<uint32_t>(value.size()));
}

std::string qo_http_request::VarText(const std::string& name) const
{
    const auto found = vars_.find(name);
    if (found == vars_.end())
        return "";
    return std::string(reinterpret_cast<const char*>(found->second.bytes.get()), found->second.length);
}

std::string qo_http_request::get_result_string() const
{
    return std::string(response_.begin(), response_.end());
}

int qo_http_request::submit()
{
    state_ = 0;
    response_.clear();
    responseTooLarge_ = false;
    ClearReplayView();
    transferResult_ = CURLE_OK;
    httpStatus_ = 0;
    if (easy_ != nullptr && manager_ != nullptr)
        manager_->ReleaseHandle(easy_);
    Detach();

    CURL* easy = manager_ != nullptr ? manager_->AcquireHandle() : nullptr;
    if (easy == nullptr)
    {
        debugStream << "No HTTP transfer could be started for " << url_ << "\n";
        Finished(CURLE_FAILED_INIT, 0);
        return 1;
    }

    // Every request is a multipart post, an empty form included. libcurl copies the field values into the
    // form, so a field replaced while the transfer runs cannot pull its bytes away.
    form_ = curl_mime_init(easy);
    for (const auto& [name, var] : vars_)
    {
        curl_mimepart* part = curl_mime_addpart(form_);
        curl_mime_name(part, name.c_str());
        curl_mime_data(part, reinterpret_cast<const char*>(var.bytes.get()), var.length);
    }

    curl_easy_setopt(easy, CURLOPT_URL, url_.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // The logic thread must never take a signal for a resolver time-out.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, qoHttpManager::kConnectTimeoutMs);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, manager_->LowSpeed().bytesPerSecond);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, manager_->LowSpeed().seconds);
    curl_easy_setopt(easy, CURLOPT_MIMEPOST, form_);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, HttpWriteCallback);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);

    easy_ = easy;
    manager_->AddRequest(this, easy);
    return 1;
}

void qo_http_request::Abandon()
{
    if (state_ != 0)
        return;
    response_.clear();
    // The manager lets go of its reference here; the caller still holds one.
    if (easy_ != nullptr && manager_ != nullptr)
        manager_->ReleaseHandle(easy_);
    Detach();
    Finished(CURLE_OPERATION_TIMEDOUT, 0);
}

void qo_http_request::Finished(int result, long httpStatus)
{
    transferResult_ = result;
    httpStatus_ = httpStatus;
    state_ = 1;
    if (result != CURLE_OK)
    {
        debugStream << "HTTP request to " << url_ << " failed: "
                    << (responseTooLarge_ ? "reply too large"
                                          : curl_easy_strerror(static_cast<CURLcode>(result)))
                    << "\n";
    }
}

void qo_http_request::Detach()
{
    easy_ = nullptr;
    if (form_ != nullptr)
        curl_mime_free(form_);
    form_ = nullptr;
}

// The replies are read by wire/; what is kept for the scripts, and the messages and log lines, are the
// client's own.
uint32_t qo_http_request::ParseTextReply()
{
    const TextReply reply = ReadTextReply(get_result_string());
    if (reply.code == 0)
        message_ = "Success!";
    else
        message_ = reply.message.empty() ? "Error connecting to server." : reply.message;
    return reply.code;
}

void qo_http_request::ResetScoreList()
{
    // The total of the last list read stays until a new list reads whole.
    scoreCounts_ = ScoreListCounts{.total = scoreCounts_.total};
    scorePositions_.clear();
}

uint32_t qo_http_request::parse_score_list()
{
    ResetScoreList();
    ScoreListReply list = ReadScoreListReply(ResponseData(), response_.size());
    switch (list.outcome)
    {
    case ReplyRead::Read:
        scoreCounts_ = list.counts;
        scorePositions_ = std::move(list.positions);
        return 1;
    case ReplyRead::Empty:
        message_ = "Error loading score list.";
        return 0;
    case ReplyRead::WrongMagic:
        message_ = "Invalid score data.";
        debugStream << get_result_string();
        return 0;
    case ReplyRead::Refused:
        message_ = "Database error retrieving scores.";
        debugStream << get_result_string();
        return 0;
    case ReplyRead::WrongVersion:
        debugStream << "Version doesn't match server." << list.version << "\n";
        return 0;
    case ReplyRead::Malformed:
        break;
    }
    debugStream << "Error parsing scores.\n";
    return 0;
}

http_score qo_http_request::GetScoreAt(uint32_t index) const
{
    if (response_.empty() || index >= scorePositions_.size() ||
        uint64_t{scorePositions_[index]} >= uint64_t{ResponseSize()} * 8)
        return http_score();
    std::optional<http_score> entry = ReadScoreRow(ResponseData(), response_.size(), scorePositions_[index]);
    if (!entry)
    {
        debugStream << "ERROR PARSING SCORE USER NAME!\n";
        return http_score();
    }
    return std::move(*entry);
}

uint32_t qo_http_request::ParseLoginData()
{
    BackendLoginReply reply = ReadLoginReply(ResponseData(), response_.size());
    switch (reply.outcome)
    {
    case ReplyRead::Read:
        break;
    case ReplyRead::Empty:
        return 0;
    case ReplyRead::Refused:
        debugStream << "Error logging user in!\n" << get_result_string();
        return 0;
    case ReplyRead::WrongVersion:
        debugStream << "Login data version does not match!\n" << reply.version << "\n";
        return 0;
    default:
        // A cut-off reply changes nothing either: no user id, no key.
        debugStream << "Invalid login data!\n" << get_result_string();
        return 0;
    }
    userId_ = reply.userId;
    message_ = std::move(reply.token);
    g_session_key = std::move(reply.loginKey);
    return 1;
}

void qo_http_request::ClearReplayView()
{
    replayData_ = nullptr;
    replaySize_ = 0;
    replayUserName_.clear();
    replayFileOffset_ = 0;
}

bool qo_http_request::ParseReplay()
{
    ClearReplayView();
    ReplayReply reply = ReadReplayReply(ResponseData(), response_.size());
    switch (reply.outcome)
    {
    case ReplyRead::Read:
        break;
    case ReplyRead::Empty:
        debugStream << "Replay data size = 0\n";
        return false;
    case ReplyRead::Refused:
        debugStream << "Error retrieving replay!\n" << get_result_string();
        return false;
    default:
        debugStream << "Invalid replay data!\n" << get_result_string();
        return false;
    }
    replayData_ = response_.data();
    replaySize_ = ResponseSize();
    replayUserName_ = std::move(reply.userName);
    replayFileOffset_ = reply.fileOffset;
    debugStream << "Replay parsed successfully\n";
    return true;
}

void qo_http_request::AddSignedScore(const std::string& levelIdentity)
{
    const SignedScoreFields fields{VarText("user"),   VarText("character"), VarText("level"),
                                   VarText("score1"), VarText("score2"),    VarText("time")};
    add_var("v0", SignScore(fields, DrawSignatureNoise(), g_session_key, levelIdentity));
    add_var("v1", g_session_key);
}

size_t HttpWriteCallback(char* data, size_t size, size_t count, void* request)
{
    auto* owner = static_cast<qo_http_request*>(request);
    const size_t bytes = size * count;
    if (bytes == 0)
        return 0;
    if (owner->responseTooLarge_ || bytes > qo_http_request::kMaxResponseBytes - owner->response_.size())
    {
        // Nothing half-read is left for a parser to trust; the transfer ends with a write error.
        owner->responseTooLarge_ = true;
        owner->response_.clear();
        return 0;
    }
    owner->response_.insert(owner->response_.end(), data, data + bytes);
    return bytes;
}
