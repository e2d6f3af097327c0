#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace httplib
{
struct Request;
struct Response;
} // namespace httplib

// The multipart form fields of a request, by name. A name sent twice makes the whole form invalid:
// the engine never does that, and which value was meant cannot be told.
class RequestForm
{
public:
    explicit RequestForm(const httplib::Request& request);

    bool Valid() const { return valid_; }
    // nullptr when the field is missing.
    const std::string* Find(const std::string& name) const;
    // "" when missing.
    std::string Value(const std::string& name) const;

private:
    std::map<std::string, std::string> fields_;
    bool valid_ = true;
};

// A text reply ("0" or a digit, "_" and a message, as the engine's text parser reads them).
void ReplyText(httplib::Response& response, const std::string& text);
// A binary reply written by the bit stream.
void ReplyBytes(httplib::Response& response, const std::string& bytes);
void ReplyHtml(httplib::Response& response, const std::string& html, int status = 200);

// Seconds since the epoch.
int64_t NowSeconds();
