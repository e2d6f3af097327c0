#pragma once

#include "script/script_host_links.h"

class qo_http_request;

// A backend login request as the script host's pending login: done once its transfer ended, read as a
// login reply, sent again as it is. Holds one reference to the request.
class RequestLogin : public PendingLogin
{
public:
    // Takes over one reference the caller holds.
    explicit RequestLogin(qo_http_request* request) : request_(request) {}
    ~RequestLogin() override;
    RequestLogin(const RequestLogin&) = delete;
    RequestLogin& operator=(const RequestLogin&) = delete;

    bool IsDone() override;
    bool ParseReply(uint32_t& userId) override;
    void Submit() override;

private:
    qo_http_request* request_;
};
