#pragma once

#include <chrono>
#include <cstdint>
#include <string>

class qoHttpManager;

// How long an upload waits for the service's reply; the game stands still meanwhile.
inline constexpr std::chrono::milliseconds kUploadWait{20000};
// Level files larger than this are not sent.
inline constexpr uint32_t kMaxUploadBytes = 32u << 20;

// Sends the user's own level `file` to the service under `displayName` and waits for the
// reply, pumping `manager` (at most `wait`). On success the service's file name for it comes back: the
// level is copied to the downloaded levels under that name, the upload page opens in the browser when
// `openPage`, and the result is 0. Anything else is logged and gives -1.
int UploadLevel(qoHttpManager* manager, const std::string& file, const std::string& displayName,
                uint32_t type, bool openPage, std::chrono::milliseconds wait = kUploadWait);
