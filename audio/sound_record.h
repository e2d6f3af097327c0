#pragma once

#include <AL/al.h>

#include <cstdint>
#include <memory>
#include <string>

// The two mono buffers a short sound plays from, one per channel of its file.
struct SoundBuffers
{
    ALuint left = 0;
    ALuint right = 0;
};

// A stream's whole Ogg file in memory and the memory reader's cursor over it. Each playing stream reads
// through its own copy; the bytes are shared, so replacing a loaded stream never pulls data from under a
// stream that still plays the old one.
struct SoundRecord
{
    const unsigned char* data = nullptr;
    uint32_t size = 0;
    uint32_t position = 0;
    // PCM frame a looping stream resumes at; 0 opens the stream again from its start.
    uint32_t loopPoint = 0;
    std::string name;
    std::string path;
    std::shared_ptr<const unsigned char> owner;
};
