// Ogg Vorbis sound files, decoded whole as short sounds are.
#include "audio/sound_file.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The decoder opens files by name, so each input goes through one scratch file of this process.
    static const std::string path = "/tmp/ravelwick-ogg-fuzz-" + std::to_string(getpid()) + ".ogg";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return 0;
    const bool written = std::fwrite(data, 1, size, file) == size;
    std::fclose(file);
    if (written)
    {
        DecodedSound sound;
        DecodeOggFile(path, "fuzz", sound);
    }
    return 0;
}
