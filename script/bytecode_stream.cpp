/*
 * Adapts the script library's byte reads and writes onto qoBitStream, passing each block as bits
 * in slices of at most 1 MiB so the int bit count given to the bit stream never overflows.
 */
#include "script/bytecode_stream.h"

#include <algorithm>

using namespace AngelScript;

namespace
{
// Bit counts are ints; large blocks go in slices that stay far below that limit.
constexpr asUINT kSliceBytes = 1u << 20;
} // namespace

int qoScriptByteCodeStream::Read(void* destination, asUINT size)
{
    auto* out = static_cast<unsigned char*>(destination);
    for (asUINT done = 0; done < size;)
    {
        // A block of 2 MiB plus 5 bytes goes as 1 MiB, then 1 MiB, then 5 bytes.
        const asUINT bytes = std::min(kSliceBytes, size - done);
        stream_.ReadBits(out + done, static_cast<int>(bytes * 8));
        done += bytes;
    }
    // Failure is checked once, after all slices, so later slices still run after an overrun.
    return stream_.Failed() ? -1 : 0;
}

int qoScriptByteCodeStream::Write(const void* source, asUINT size)
{
    const auto* in = static_cast<const unsigned char*>(source);
    for (asUINT done = 0; done < size;)
    {
        const asUINT bytes = std::min(kSliceBytes, size - done);
        stream_.WriteBits(in + done, static_cast<int>(bytes * 8));
        done += bytes;
    }
    return stream_.Failed() ? -1 : 0;
}
