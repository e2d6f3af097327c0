/*
 * Collects a multipart request's parts into a map from name to content, and provides the reply
 * writers and clock the routes share.
 */
#include "service/request_form.h"

#include <httplib.h>

#include <chrono>

RequestForm::RequestForm(const httplib::Request& request)
{
    // Any other body, a URL-encoded form included, leaves the form empty and invalid.
    if (!request.is_multipart_form_data())
    {
        valid_ = false;
        return;
    }
    for (const auto& [name, part] : request.files)
    {
        // A repeated name keeps its first content but marks the whole form invalid.
        if (!fields_.emplace(name, part.content).second)
            valid_ = false;
    }
}

const std::string* RequestForm::Find(const std::string& name) const
{
    const auto found = fields_.find(name);
    return found == fields_.end() ? nullptr : &found->second;
}

std::string RequestForm::Value(const std::string& name) const
{
    const std::string* value = Find(name);
    return value != nullptr ? *value : std::string();
}

void ReplyText(httplib::Response& response, const std::string& text)
{
    response.set_content(text, "text/plain; charset=utf-8");
}

void ReplyBytes(httplib::Response& response, const std::string& bytes)
{
    response.set_content(bytes, "application/octet-stream");
}

void ReplyHtml(httplib::Response& response, const std::string& html, int status)
{
    // Only the HTML reply sets a status; the text and byte replies leave the status as the caller
    // set it.
    response.status = status;
    response.set_content(html, "text/html; charset=utf-8");
}

int64_t NowSeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}
