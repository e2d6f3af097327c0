// WAV sound files.
#include "audio/sound_file.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The bytes are copied into a vector because DecodeWaveBytes takes its input as one.
    std::vector<unsigned char> bytes(data, data + size);
    DecodedSound sound;
    DecodeWaveBytes(bytes, "fuzz", sound);
    return 0;
}
