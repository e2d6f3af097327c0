#pragma once

#include <cstdint>
#include <string>

// The service's text replies (register and login): "0", whatever follows, for success; otherwise a result
// digit, "_" and a message. Anything else, an empty reply too, is code 1 without a message.
struct TextReply
{
    uint32_t code = 1;
    // The service's text behind the code; empty when it sent none.
    std::string message;
};

TextReply ReadTextReply(const std::string& reply);
