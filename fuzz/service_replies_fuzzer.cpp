// The online service's replies: the first byte picks the parser (text, score list, login, replay), the
// rest is the reply body as the transfer delivered it.
#include "online/http_manager.h"
#include "online/http_request.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    static qoHttpManager manager;
    auto* request = new qo_http_request(&manager);
    HttpWriteCallback(reinterpret_cast<char*>(const_cast<uint8_t*>(data + 1)), 1, size - 1, request);
    switch (data[0] % 4)
    {
    case 0:
        request->ParseTextReply();
        break;
    case 1:
        if (request->parse_score_list() == 1)
            for (uint32_t i = 0; i <= request->get_score_count_total() && i < 64; ++i)
                request->GetScoreAt(i);
        break;
    case 2:
        request->ParseLoginData();
        break;
    default:
        request->ParseReplay();
        break;
    }
    request->Release();
    return 0;
}
