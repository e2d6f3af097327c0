/*
 * Forwards each PendingLogin call to the backend login request, and gives back its one reference
 * on destruction.
 */
#include "online/login_poll.h"

#include "online/http_request.h"

RequestLogin::~RequestLogin()
{
    request_->Release();
}

bool RequestLogin::IsDone()
{
    return request_->get_state() != 0;
}

bool RequestLogin::ParseReply(uint32_t& userId)
{
    if (request_->ParseLoginData() == 0)
        return false;
    userId = request_->UserId();
    return true;
}

void RequestLogin::Submit()
{
    request_->submit();
}
