#include "wire/text_reply.h"

TextReply ReadTextReply(const std::string& reply)
{
    TextReply read;
    if (reply.empty())
        return read;
    if (reply[0] == '0')
    {
        read.code = 0;
        return read;
    }
    if (reply.size() >= 2 && reply[1] == '_')
    {
        // Any first character counts by its distance from "0", as the game has always read it.
        read.code = static_cast<uint32_t>(static_cast<unsigned char>(reply[0]) - '0');
        read.message = reply.substr(2);
    }
    return read;
}
