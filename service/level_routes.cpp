#include "core/bit_stream.h"
#include "core/file_magic.h"
#include "core/level_location.h"
#include "core/path_safety.h"
#include "service/form_checks.h"
#include "service/request_form.h"
#include "service/service_server.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>

namespace
{
constexpr size_t kMaxLevelNameBytes = 64;

// Something beyond a level file's magic, which it begins with.
bool IsLevelFile(const std::string& data)
{
    qoBitStream stream;
    stream.Attach(data.data(), static_cast<uint32_t>(std::min<size_t>(data.size(), kMagicBytes)));
    return data.size() > kMagicBytes && ReadMagic(stream, "VX_LVL");
}

std::string PageOf(const std::string& title, const std::string& body)
{
    return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + EscapeHtml(title) +
           "</title></head>\n<body>\n<h1>" + EscapeHtml(title) + "</h1>\n" + body + "</body></html>\n";
}

// The name in a level page's path only decorates it (the id finds the level), so it keeps the characters
// that need no escaping.
std::string LevelPath(const ServiceLevel& level)
{
    std::string slug = level.name;
    std::replace_if(
        slug.begin(), slug.end(),
        [](char c) { return !std::isalnum(static_cast<unsigned char>(c)) && c != '-'; }, '_');
    return "/" + std::to_string(level.id) + "/" + slug + "/";
}
} // namespace

// Field "id": the level's id. Answers the level file as it was uploaded.
void ServiceServer::LevelDownload(const httplib::Request& request, httplib::Response& response)
{
    const RequestForm form(request);
    const auto id = ParseDecimal(form.Value("id"));
    const auto level = form.Valid() && id ? store_.FindLevel(*id) : std::nullopt;
    if (!level)
    {
        response.status = 404;
        return;
    }
    ReplyBytes(response, level->data);
}

// Fields "name", "token", "type" and the level file "data". Answers "0_" and the file name under which
// the level is shared (its name, "-" and its id).
void ServiceServer::LevelUpload(const httplib::Request& request, httplib::Response& response)
{
    const RequestForm form(request);
    const std::string name = form.Value("name");
    const std::string token = form.Value("token");
    const auto type = ParseDecimal(form.Value("type"));
    const std::string* data = form.Find("data");
    if (!form.Valid() || data == nullptr)
        return ReplyText(response, "2_The request is not a valid form.");
    // The shared file name adds "-" and the id; the name must make a safe file name of its own already.
    if (name.size() > kMaxLevelNameBytes || !IsSafeFileName(name))
        return ReplyText(response, "2_That level name cannot be shared.");
    if (!IsAlphanumeric(token, 16) || !type)
        return ReplyText(response, "2_The upload's token or type is not valid.");
    if (data->size() > kMaxLevelBytes)
        return ReplyText(response, "2_That level file is too large.");
    if (!IsLevelFile(*data))
        return ReplyText(response, "2_That is not a level file.");
    bool full = false;
    const auto id = store_.AddLevel(name, *type, token, *data, config_.maxStoredLevelBytes, full);
    if (!id)
        return ReplyText(response, full ? "8_The service holds all the levels it can." : "9_Service error.");
    ReplyText(response, "0_" + SharedLevelFileName({name, std::to_string(*id)}));
}

void ServiceServer::FrontPage(const httplib::Request&, httplib::Response& response)
{
    std::string list;
    for (const ServiceLevel& level : store_.LatestLevels(50))
        list +=
            "<li><a href=\"" + EscapeHtml(LevelPath(level)) + "\">" + EscapeHtml(level.name) + "</a></li>\n";
    ReplyHtml(response, PageOf("Ravelwick levels",
                               list.empty() ? "<p>No levels yet.</p>\n" : "<ul>\n" + list + "</ul>\n"));
}

void ServiceServer::LevelPage(const httplib::Request& request, httplib::Response& response)
{
    const auto id = ParseDecimal(request.matches[1].str());
    const auto level = id ? store_.FindLevel(*id) : std::nullopt;
    if (!level)
        return ReplyHtml(response, PageOf("No such level", ""), 404);
    const std::string target = std::to_string(level->id) + "/" + level->name;
    ReplyHtml(response,
              PageOf(level->name, "<p><a href=\"" + EscapeHtml("ravelwick://installPlay/" + target) +
                                      "\">Play</a> | <a href=\"" +
                                      EscapeHtml("ravelwick://install/" + target) + "\">Download</a></p>\n"));
}

void ServiceServer::UploadedPage(const httplib::Request& request, httplib::Response& response)
{
    const std::string token = request.get_param_value("token");
    const auto level = IsAlphanumeric(token, 16) ? store_.FindLevelByToken(token) : std::nullopt;
    if (!level)
        return ReplyHtml(response, PageOf("No such upload", ""), 404);
    ReplyHtml(response, PageOf("Level uploaded", "<p><a href=\"" + EscapeHtml(LevelPath(*level)) + "\">" +
                                                     EscapeHtml(level->name) + "</a> is shared.</p>\n"));
}

// Fields "description", "callstack" and "version"; kept for the developers, and nothing is answered. A
// client that sends more than a few a minute is refused, so a broken script cannot fill the disk.
void ServiceServer::ScriptError(const httplib::Request& request, httplib::Response& response)
{
    if (!reports_.Allow(request.remote_addr, NowSeconds()))
    {
        response.status = 429;
        return ReplyText(response, "8_Too many error reports; try again in a minute.");
    }
    const RequestForm form(request);
    const auto version = ParseDecimal(form.Value("version"));
    if (!form.Valid() || !version)
    {
        response.status = 400;
        return;
    }
    const auto clip = [](const std::string& text) { return text.substr(0, kMaxReportText); };
    if (!store_.AddScriptError(clip(form.Value("description")), clip(form.Value("callstack")), *version,
                               NowSeconds()))
        response.status = 500;
}
