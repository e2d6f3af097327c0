/*
 * Wraps a vorbisfile decoder around the stream's own copy of its SoundRecord. Open copies and
 * rewinds the record, Reopen starts decoding from the beginning, and Read fills a caller's buffer.
 * When the data runs out, Read loops by a lapped seek to the loop point or by reopening. open_
 * makes sure ov_clear runs only on a decoder that opened.
 */
#include "audio/ogg_stream.h"

bool OggStream::Open(const SoundRecord& record, const ov_callbacks& callbacks)
{
    // Closing first means a second Open releases the earlier decoder.
    Close();
    record_ = record;
    record_.position = 0;
    callbacks_ = callbacks;
    return Reopen();
}

bool OggStream::Reopen()
{
    record_.position = 0;
    // The callbacks get &record_ as their data source. The class cannot be copied, so that address
    // stays fixed while the decoder is open.
    if (ov_open_callbacks(&record_, &file_, nullptr, 0, callbacks_) != 0)
    {
        // A failed open has already released what it set up.
        open_ = false;
        return false;
    }
    open_ = true;
    const vorbis_info* info = ov_info(&file_, -1);
    rate_ = info ? static_cast<uint32_t>(info->rate) : 0;
    channels_ = info ? info->channels : 0;
    return true;
}

void OggStream::Close()
{
    if (open_)
        ov_clear(&file_);
    open_ = false;
}

OggStream::Chunk OggStream::Read(char* out, size_t capacity, bool loop, const std::atomic<bool>& wanted)
{
    Chunk chunk;
    // Set once a loop gave no data before the next end: such a stream would otherwise spin forever.
    bool loopedWithoutData = false;
    while (chunk.bytes < capacity)
    {
        if (!wanted || !open_)
            return Chunk{};
        int section = 0;
        // Asks for little-endian, 16-bit, signed samples.
        const long n =
            ov_read(&file_, out + chunk.bytes, static_cast<int>(capacity - chunk.bytes), 0, 2, 1, &section);
        if (!wanted)
            return Chunk{};
        if (n < 0)
            return Chunk{};
        if (n > 0)
        {
            chunk.bytes += static_cast<size_t>(n);
            loopedWithoutData = false;
            continue;
        }
        bool looped = false;
        if (loop && !loopedWithoutData)
        {
            // Loop point 0 restarts from scratch by clearing and reopening. Any other value seeks
            // to that sample with ov_pcm_seek_lap.
            if (record_.loopPoint == 0)
            {
                ov_clear(&file_);
                looped = Reopen();
            }
            else
            {
                looped = ov_pcm_seek_lap(&file_, record_.loopPoint) == 0;
            }
        }
        if (!looped)
        {
            chunk.reachedEnd = true;
            break;
        }
        // If the next read after this loop gives 0 bytes again, the loop is not tried a second
        // time and the chunk ends.
        loopedWithoutData = true;
    }
    // A chunk that was stopped midway is never ok, even when it already holds bytes.
    chunk.ok = chunk.bytes > 0 && wanted;
    return chunk;
}
