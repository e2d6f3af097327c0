/*
 * Holds the bit-stream helpers the record writers share. RewindWriter clears the bits written
 * since a position and moves back to it. PatchField overwrites an earlier field and then returns
 * to the write end.
 */
#include "world/segment_records/record_bits.h"

void RewindWriter(qoBitStream& writer, uint32_t position)
{
    const uint32_t end = writer.GetPosition();
    if (!writer.IsMeasuring() && writer.GetData() != nullptr)
    {
        // Only bits inside the buffer are cleared. A measuring writer, or one without data, only
        // moves its position.
        const uint64_t limit = uint64_t(writer.GetSize()) * 8;
        for (uint64_t bit = position; bit < end && bit < limit; ++bit)
        {
            writer.GetData()[bit >> 3] &= uint8_t(~(1u << (bit & 7)));
        }
    }
    writer.SetPosition(position);
}

void PatchField(qoBitStream& writer, uint32_t position, uint64_t value, int bits)
{
    const uint32_t end = writer.GetPosition();
    writer.SetPosition(position);
    writer.WriteUInt(value, bits);
    writer.SetPosition(end);
}
