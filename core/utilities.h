#pragma once

#include <string>

// The number written with "%d".
std::string IntToString(int value);

// From 0 up to just below `max`, from the engine's random generator.
float RandomFloat(float max);

// One UTF-8 code point; `p` is advanced past every byte read. 0 at a zero byte or when a continuation
// byte is missing or wrong (that byte has been read); a byte that starts no sequence comes back as a
// signed byte (ASCII as itself, a stray continuation byte negative). Overlong forms, surrogates and
// values above 0x10FFFF are not rejected.
int DecodeUtf8CodePoint(const unsigned char*& p);
int DecodeUtf8CodePoint(const char*& p);
