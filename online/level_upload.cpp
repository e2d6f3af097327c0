/*
 * Uploads a user level to the service while the caller waits. It draws a random token, reads the
 * level into a pool block, posts the name, token, type and data, then pumps the manager until a
 * reply comes or the wait runs out. A reply starting with "0_" carries the service's file name,
 * and the same bytes are copied under it into the downloaded levels. The token then opens the
 * matching upload page. Every failure before a good reply is logged and returns -1.
 */
#include "online/level_upload.h"

#include "core/debug_stream.h"
#include "core/level_location.h"
#include "core/memory_pool.h"
#include "core/path_safety.h"
#include "core/whole_file.h"
#include "online/browser.h"
#include "online/http_manager.h"
#include "online/http_request.h"
#include "online/random_token.h"
#include "script/service_urls.h"

#include <algorithm>
#include <memory>

namespace
{
struct PoolBlock
{
    // The deleter hands a PoolAlloc block back to the pool.
    void operator()(void* block) const { PoolFree(block); }
};

// Pumps until the request ends; past the deadline the transfer is given up. Between pumps the thread
// sleeps until the network has something for it.
void WaitForReply(qoHttpManager* manager, qo_http_request& request, std::chrono::milliseconds wait)
{
    constexpr std::chrono::milliseconds kPollStep{100};
    const auto deadline = std::chrono::steady_clock::now() + wait;
    // Without a manager the request could not start, and has ended already.
    while (manager != nullptr)
    {
        manager->Update();
        if (request.get_state() != 0)
            return;
        // The remaining time is recomputed after each pump, so the sleep is the smaller of it and
        // the step: 250 ms left sleeps 100 ms, and 40 ms left sleeps 40 ms.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
        {
            // Abandon ends the transfer as timed out, so Succeeded is false and the caller treats
            // it as no reply.
            request.Abandon();
            return;
        }
        manager->Wait(static_cast<int>(std::min(left, kPollStep).count()));
    }
}
} // namespace

int UploadLevel(qoHttpManager* manager, const std::string& file, const std::string& displayName,
                uint32_t type, bool openPage, std::chrono::milliseconds wait)
{
    const std::string token = MakeRandomToken();
    if (token.empty())
    {
        debugStream << "No random token for the upload of " << file << "\n";
        return -1;
    }
    if (!IsSafeFileName(file))
    {
        debugStream << "Refused to upload the level \"" << file << "\"\n";
        return -1;
    }
    std::unique_ptr<void, PoolBlock> bytes;
    size_t size = 0;
    const WholeFileRead read = ReadWholeFileInto(LevelPath(LevelLocation::User, file), kMaxUploadBytes,
                                                 [&bytes, &size](size_t fileSize)
                                                 {
                                                     // At least one byte is allocated, so an empty level
                                                     // file still gets a non-null block.
                                                     bytes.reset(PoolAlloc(std::max<size_t>(fileSize, 1)));
                                                     size = fileSize;
                                                     return bytes.get();
                                                 });
    if (read != WholeFileRead::Read)
    {
        debugStream << "Could not read the level " << file << " to upload\n";
        return -1;
    }

    auto* request = new qo_http_request(manager);
    request->SetUrl(ServiceHostUrl() + "gi/uploaderBackend.php");
    request->add_var("name", displayName);
    request->add_var("token", token);
    request->add_var("type", std::to_string(type));
    // The block is kept after this call because a good reply saves these same bytes to the
    // downloads.
    request->AddVarData("data", bytes.get(), static_cast<uint32_t>(size));
    request->submit();
    WaitForReply(manager, *request, wait);
    const std::string reply = request->get_result_string();
    const bool answered = request->Succeeded();
    // The reply text and the outcome are copied out first, because this may be the request's last
    // reference.
    request->Release();

    // A failed transfer, or any reply without the "0_" prefix, counts as refused; the reply itself
    // is logged when there is one.
    if (!answered || !reply.starts_with("0_"))
    {
        debugStream << (reply.empty() ? "The level upload got no reply" : reply) << "\n";
        return -1;
    }
    // The service names the file; it still has to be one file name in the downloads folder.
    const std::string savedName = reply.substr(2);
    // A failed check or copy is only logged: the upload itself went through, so the result stays
    // 0.
    if (!IsSafeFileName(savedName) || !SaveFileAtomically(DownloadedLevelPath(savedName), bytes.get(), size))
        debugStream << "Error copying file to downloads\n";
    if (openPage)
        OpenUrlInBrowser(ServiceHostUrl() + "gi/uploader.php?token=" + token);
    return 0;
}
