// Protocol URLs, as a web page or a second start hands them over.
#include "online/protocol_url.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ParseProtocolUrl(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
