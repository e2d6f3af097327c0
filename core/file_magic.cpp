/*
 * Reads and writes the fixed file header in order: six magic bytes as 48 bits, a 16-bit version,
 * then a 32-bit size.
 */
#include "core/file_magic.h"

#include "core/bit_stream.h"

#include <cstring>

void WriteMagic(qoBitStream& stream, const char* magic)
{
    stream.WriteBits(magic, kMagicBytes * 8);
}

bool ReadMagic(qoBitStream& stream, const char* magic)
{
    // Zeroed so nothing uninitialised is compared; a short read fails the Failed check anyway.
    char found[kMagicBytes] = {};
    stream.ReadBits(found, kMagicBytes * 8);
    return !stream.Failed() && std::memcmp(found, magic, kMagicBytes) == 0;
}

void WriteFileHeader(qoBitStream& stream, const char* magic, uint16_t version, uint32_t size)
{
    WriteMagic(stream, magic);
    stream.WriteUInt(version, 16);
    stream.WriteUInt(size, 32);
}
