#pragma once

#include "audio/sound_record.h"

#include <vorbis/vorbisfile.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

// A stream's decoder over its in-memory Ogg file: decodes fixed-size chunks of 16-bit little-endian PCM
// and loops inside the decoder, at the record's loop point or by opening the data again.
class OggStream
{
public:
    OggStream() = default;
    ~OggStream() { Close(); }
    OggStream(const OggStream&) = delete;
    OggStream& operator=(const OggStream&) = delete;

    // Takes its own copy of the record (the reader's cursor lives in it) and opens the decoder.
    bool Open(const SoundRecord& record, const ov_callbacks& callbacks);
    void Close();
    bool IsOpen() const { return open_; }

    uint32_t Rate() const { return rate_; }
    int Channels() const { return channels_; }
    SoundRecord& Record() { return record_; }
    OggVorbis_File* Decoder() { return &file_; }

    struct Chunk
    {
        size_t bytes = 0;
        bool ok = false;
        // The data ran out: a one-shot stream hit its end, or a looping one could not loop.
        bool reachedEnd = false;
    };
    // Fills up to `capacity` bytes. `wanted` is checked around every decoder call; once it reads false
    // the chunk fails so the owner can close the decoder. A chunk cut short by the end of the data still
    // succeeds with what it holds.
    Chunk Read(char* out, size_t capacity, bool loop, const std::atomic<bool>& wanted);

private:
    bool Reopen();

    OggVorbis_File file_{};
    bool open_ = false;
    SoundRecord record_;
    ov_callbacks callbacks_{};
    uint32_t rate_ = 0;
    int channels_ = 0;
};
