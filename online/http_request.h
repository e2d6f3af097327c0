#pragma once

#include "online/http_score.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <curl/curl.h>

class qoHttpManager;

// One conversation with the online service: a multipart form post to one URL whose reply is collected in
// memory. Scripts and engine code fill the form, submit, poll the state each frame, then read the reply as
// text or through the readers of wire/, whose result the request keeps for the scripts. Logic thread only.
class qo_http_request
{
public:
    // Replies larger than this are dropped and the transfer fails: a level file or a replay is far smaller.
    static constexpr size_t kMaxResponseBytes = 32u << 20;

    explicit qo_http_request(qoHttpManager* manager);
    ~qo_http_request();
    qo_http_request(const qo_http_request&) = delete;
    qo_http_request& operator=(const qo_http_request&) = delete;

    // Plain reference count: starts at 1, the request goes with the last reference.
    void AddRef() { ++references_; }
    void Release();

    void SetUrl(const std::string& url) { url_ = url; }
    const std::string& Url() const { return url_; }

    // A form field from raw bytes (replays, level files), copied into a pool buffer; a field of the same
    // name is replaced.
    void AddVarData(const std::string& name, const void* bytes, uint32_t length);
    void add_var(const std::string& name, const std::string& value);
    // A field's value as text; "" when there is no such field.
    std::string VarText(const std::string& name) const;

    // Starts the transfer with the current fields, in ascending order of their names; returns 1. A request
    // still running is stopped first and its reply dropped.
    int submit();
    // 0 while running, 1 once the transfer has ended, whatever its outcome.
    int get_state() const { return state_; }
    std::string get_result_string() const;
    std::string get_error_string() const { return message_; }

    // The reply bytes; null when there are none.
    const uint8_t* ResponseData() const { return response_.empty() ? nullptr : response_.data(); }
    uint32_t ResponseSize() const { return static_cast<uint32_t>(response_.size()); }
    // How the last transfer ended: libcurl's result code (0 = it completed) and the HTTP status (0 when no
    // reply came).
    int TransferResult() const { return transferResult_; }
    long HttpStatus() const { return httpStatus_; }
    // Ended, completed, and answered with a 2xx status: the reply is what was asked for, not an error page.
    bool Succeeded() const
    {
        return state_ != 0 && transferResult_ == CURLE_OK && httpStatus_ >= 200 && httpStatus_ < 300;
    }
    // Gives up a transfer still running: it ends at once as timed out, and its reply is dropped.
    void Abandon();

    // Text replies of the register and login paths: the result code, with the message.
    uint32_t parse_vorne_login() { return ParseTextReply(); }
    uint32_t parse_vorne_register() { return ParseTextReply(); }
    uint32_t ParseTextReply();
    // A score list; 1 on success.
    uint32_t parse_score_list();
    uint32_t get_score_count_ss() const { return scoreCounts_.ss; }
    uint32_t get_score_count_ss_user() const { return scoreCounts_.ssUser; }
    uint32_t get_score_count_speed() const { return scoreCounts_.speed; }
    uint32_t get_score_count_speed_user() const { return scoreCounts_.speedUser; }
    uint32_t get_score_count_total() const { return scoreCounts_.total; }
    uint32_t get_rank_ss() const { return scoreCounts_.rankSs; }
    uint32_t get_rank_speed() const { return scoreCounts_.rankSpeed; }
    // Entry `index` of the whole reply, all four lists one after the other.
    http_score GetScoreAt(uint32_t index) const;
    http_score get_score_at_ss(uint32_t i) const { return GetScoreAt(i); }
    http_score get_score_at_ss_user(uint32_t i) const { return GetScoreAt(scoreCounts_.ss + i); }
    http_score get_score_at_speed(uint32_t i) const
    {
        return GetScoreAt(scoreCounts_.ss + scoreCounts_.ssUser + i);
    }
    http_score get_score_at_speed_user(uint32_t i) const
    {
        return GetScoreAt(scoreCounts_.ss + scoreCounts_.ssUser + scoreCounts_.speed + i);
    }

    // The backend login reply: the user id and the login key; 1 on success.
    uint32_t ParseLoginData();
    uint32_t UserId() const { return userId_; }
    // A served replay: true when it is one, and the replay view then covers the whole reply, from the
    // magic on, for the scene's replay reader. The service's header in front of the replay file (magic,
    // code, user-name length and user name) is read here too: its user name, and where the file starts.
    bool ParseReplay();
    const uint8_t* ReplayData() const { return replayData_; }
    uint32_t ReplaySize() const { return replaySize_; }
    const std::string& ReplayUserName() const { return replayUserName_; }
    uint32_t ReplayFileOffset() const { return replayFileOffset_; }

    // Signs a score submission whose fields the caller already added, keyed by the level's identity text.
    void AddSignedScore(const std::string& levelIdentity);

private:
    friend class qoHttpManager;
    friend size_t HttpWriteCallback(char* data, size_t size, size_t count, void* request);
    // The manager's side of a transfer: its outcome, then letting go of the handle and the form.
    void Finished(int result, long httpStatus);
    void Detach();

    struct PoolDelete
    {
        void operator()(uint8_t* block) const;
    };
    struct Var
    {
        std::unique_ptr<uint8_t, PoolDelete> bytes;
        uint32_t length = 0;
    };
    void ResetScoreList();
    void ClearReplayView();

    uint32_t references_ = 1;
    qoHttpManager* manager_;
    int state_ = 0;
    CURL* easy_ = nullptr;
    curl_mime* form_ = nullptr;
    std::string url_;
    std::map<std::string, Var> vars_;
    std::vector<uint8_t> response_;
    bool responseTooLarge_ = false;
    int transferResult_ = 0;
    long httpStatus_ = 0;

    // The last score list read: its counts, and where each entry starts in the reply.
    ScoreListCounts scoreCounts_;
    std::vector<uint32_t> scorePositions_;
    std::string message_;
    uint32_t userId_ = 0;
    const uint8_t* replayData_ = nullptr;
    uint32_t replaySize_ = 0;
    std::string replayUserName_;
    uint32_t replayFileOffset_ = 0;
};

// libcurl's write function: appends the bytes to the request's reply (data pointer = the request).
size_t HttpWriteCallback(char* data, size_t size, size_t count, void* request);
