#include "core/deflate.h"

#include "core/memory_pool.h"

#include <zlib.h>

#include <cstring>

uint8_t* DeflateToPool(const void* bytes, uint32_t size, int level, uint32_t& outSize)
{
    z_stream stream{};
    if (deflateInit2(&stream, level, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return nullptr;
    const uLong bound = deflateBound(&stream, size);
    auto* out = static_cast<uint8_t*>(PoolAlloc(bound));
    if (out == nullptr)
    {
        deflateEnd(&stream);
        return nullptr;
    }
    stream.next_in = static_cast<Bytef*>(const_cast<void*>(bytes));
    stream.avail_in = size;
    stream.next_out = out;
    stream.avail_out = static_cast<uInt>(bound);
    const int result = deflate(&stream, Z_FINISH);
    outSize = static_cast<uint32_t>(stream.total_out);
    deflateEnd(&stream);
    if (result != Z_STREAM_END)
    {
        PoolFree(out);
        return nullptr;
    }
    // Callers keep what they get (a sprite set's pages, for as long as the program runs): a buffer of the
    // bound would hold about the raw size again for every page.
    auto* fitted = static_cast<uint8_t*>(PoolAlloc(outSize));
    if (fitted != nullptr)
    {
        std::memcpy(fitted, out, outSize);
        PoolFree(out);
        out = fitted;
    }
    return out;
}
