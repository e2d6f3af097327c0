#include "core/deflate.h"

#include "core/memory_pool.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace
{
// What callers keep is the stream in a block of its own size, not one of deflate's bound, and it
// inflates back to the input.
TEST(Deflate, KeepsTheStreamInABlockOfItsSize)
{
    struct Case
    {
        const char* name;
        std::vector<uint8_t> input;
    };
    std::vector<uint8_t> page(102 * 102 * 4, 0);
    for (size_t i = 0; i < page.size(); i += 97)
        page[i] = uint8_t(i);
    std::vector<uint8_t> noise(5000);
    uint32_t seed = 1;
    for (uint8_t& byte : noise)
    {
        seed = seed * 214013u + 2531011u;
        byte = uint8_t(seed >> 16);
    }
    const Case cases[] = {{"a sparse page", page}, {"noise", noise}, {"nothing", {}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        uint32_t size = 0;
        uint8_t* packed =
            DeflateToPool(c.input.data(), uint32_t(c.input.size()), Z_DEFAULT_COMPRESSION, size);
        ASSERT_NE(packed, nullptr);
        EXPECT_GE(PoolCapacity(packed), size);
        // Pooled blocks round up to their class, never to twice the size.
        EXPECT_LE(PoolCapacity(packed), std::max<size_t>(2 * size, 8));
        std::vector<uint8_t> unpacked(c.input.size() + 1);
        uLongf unpackedSize = uLongf(unpacked.size());
        ASSERT_EQ(uncompress(unpacked.data(), &unpackedSize, packed, size), Z_OK);
        unpacked.resize(unpackedSize);
        EXPECT_EQ(unpacked, c.input);
        PoolFree(packed);
    }
}
} // namespace
