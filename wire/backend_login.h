#pragma once

#include "wire/reply_stream.h"

#include <cstddef>
#include <cstdint>
#include <string>

// The backend login. Its request carries in "v0" the text below, scrambled with the backend login key; the
// service answers "VX_LGN", status "1", version 1, the user id (32 bits) and the login key scrambled with
// the login-data key (16 bytes, the token).
inline constexpr uint32_t kLoginReplyVersion = 1;

// The text a backend login for `name` scrambles.
std::string BackendLoginTextFor(const std::string& name);

std::string WriteLoginReply(uint32_t userId, const std::string& loginKey);
std::string WriteLoginRefusal();

// The user id, the token as it came and the login key unscrambled from it are filled only when the whole
// reply reads.
struct BackendLoginReply
{
    ReplyRead outcome = ReplyRead::Empty;
    uint32_t version = 0;
    uint32_t userId = 0;
    std::string token;
    std::string loginKey;
};
BackendLoginReply ReadLoginReply(const uint8_t* data, size_t size);
