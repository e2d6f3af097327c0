/*
 * Small helpers: the decimal text of an int, a random float scaled from the engine's 15-bit
 * generator, and a UTF-8 decoder that walks a byte pointer one code point per call.
 */
#include "core/utilities.h"

#include "core/random.h"

#include <cstdint>

std::string IntToString(int value)
{
    return std::to_string(value);
}

float RandomFloat(float max)
{
    // 0.000030517578 is 1/32768, so qoRand's 0..32767 maps to 0 up to 32767/32768 of max. For
    // example, 16384 with max 10 gives 5.
    return static_cast<float>(qoRand()) * max * 0.000030517578f;
}

int DecodeUtf8CodePoint(const unsigned char*& p)
{
    const unsigned char c = *p++;
    if (c == 0)
    {
        return 0;
    }
    int following = 0;
    int value = 0;
    if ((c & 0xF8) == 0xF0)
    {
        following = 3;
        value = c & 0x07;
    }
    else if ((c & 0xF0) == 0xE0)
    {
        following = 2;
        value = c & 0x0F;
    }
    else if ((c & 0xE0) == 0xC0)
    {
        following = 1;
        value = c & 0x1F;
    }
    else
    {
        // A stray continuation byte 0x80 comes back as -128.
        return static_cast<int8_t>(c);
    }
    for (int i = 0; i < following; ++i)
    {
        const unsigned char b = *p++;
        if (b == 0 || (b & 0xC0) != 0x80)
        {
            return 0;
        }
        // For "é", encoded as C3 A9, the lead byte gives 3 and then (3 << 6) | 0x29 gives 0xE9.
        value = (value << 6) | (b & 0x3F);
    }
    return value;
}

int DecodeUtf8CodePoint(const char*& p)
{
    auto* bytes = reinterpret_cast<const unsigned char*>(p);
    const int value = DecodeUtf8CodePoint(bytes);
    p = reinterpret_cast<const char*>(bytes);
    return value;
}
