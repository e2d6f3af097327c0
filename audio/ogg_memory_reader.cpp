/*
 * Gives vorbisfile its read, seek, close and tell callbacks over an Ogg file held in memory. The
 * record's position is the one cursor: read moves it forward, seek sets it and tell reports it.
 */
#include "audio/ogg_memory_reader.h"

#include "audio/sound_record.h"

#include <cstdio>
#include <cstring>

size_t ogg_mem_read(void* destination, size_t size, size_t count, void* source)
{
    auto* record = static_cast<SoundRecord*>(source);
    // Cannot go below zero, because position never leaves 0 .. size.
    const size_t remaining = record->size - record->position;
    size_t wanted = 0;
    // A size times count that overflows counts as asking for everything left. Size 1 and count
    // 4096 with 100 bytes left copies 100.
    if (__builtin_mul_overflow(size, count, &wanted) || wanted > remaining)
        wanted = remaining;
    if (wanted > 0)
        std::memcpy(destination, record->data + record->position, wanted);
    record->position += static_cast<uint32_t>(wanted);
    return wanted;
}

int ogg_mem_seek(void* source, ogg_int64_t offset, int whence)
{
    auto* record = static_cast<SoundRecord*>(source);
    ogg_int64_t base = 0;
    switch (whence)
    {
    case SEEK_SET:
        base = 0;
        break;
    case SEEK_CUR:
        base = record->position;
        break;
    case SEEK_END:
        base = record->size;
        break;
    default:
        std::printf("*** ERROR *** Unknown seek command in VorbisSeek\n");
        std::fflush(stdout);
        // An unknown whence leaves the position where it was.
        return 0;
    }
    // base and size fit 32 bits, so clamping the offset first keeps the sum from overflowing.
    const ogg_int64_t size = record->size;
    if (offset > size)
        offset = size;
    if (offset < -size)
        offset = -size;
    // With size 1000, SEEK_END and -200 give 800. SEEK_CUR at 900 with +500 gives 1400, which is
    // clamped to 1000.
    ogg_int64_t target = base + offset;
    if (target < 0)
        target = 0;
    if (target > size)
        target = size;
    record->position = static_cast<uint32_t>(target);
    return 0;
}

// Nothing to release: the block belongs to the record's owner.
int ogg_mem_close(void*)
{
    return 0;
}

long ogg_mem_tell(void* source)
{
    return static_cast<long>(static_cast<SoundRecord*>(source)->position);
}

ov_callbacks MakeOggMemoryCallbacks()
{
    ov_callbacks callbacks{};
    callbacks.read_func = ogg_mem_read;
    callbacks.seek_func = ogg_mem_seek;
    callbacks.close_func = ogg_mem_close;
    callbacks.tell_func = ogg_mem_tell;
    return callbacks;
}
