#pragma once

#include "core/bit_stream.h"

#include <cstdint>

// Helpers of the record writers, which reserve count fields, patch them, and take back what they wrote
// when it came to nothing. The stream's writes add bits into the buffer, so taking back clears them.

// Moves the writer back to `position`, clearing the bits written since.
void RewindWriter(qoBitStream& writer, uint32_t position);

// Writes `value` into the field of `bits` reserved (as zero) at `position`, and returns to where it was.
void PatchField(qoBitStream& writer, uint32_t position, uint64_t value, int bits);

// Cell counts of 1 to 1024 in a 10-bit field: 1024 is written as 0.
inline uint32_t EncodeCellCount(uint32_t count)
{
    return count & 1023;
}
inline uint32_t DecodeCellCount(uint32_t field)
{
    return field == 0 ? 1024 : field;
}
