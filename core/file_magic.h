#pragma once

#include <cstdint>

class qoBitStream;

// Every engine file and every binary reply of the service opens with six characters ("VX_" and three
// capitals) written as 48 bits; engine files follow them with a 16-bit version and a 32-bit size.
inline constexpr uint32_t kMagicBytes = 6;
inline constexpr uint32_t kFileHeaderBytes = kMagicBytes + 2 + 4;

void WriteMagic(qoBitStream& stream, const char* magic);
// Reads the next 48 bits: true when the stream held them and they spell `magic`.
bool ReadMagic(qoBitStream& stream, const char* magic);

// The magic, `version` and `size`.
void WriteFileHeader(qoBitStream& stream, const char* magic, uint16_t version, uint32_t size);
