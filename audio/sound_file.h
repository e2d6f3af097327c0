#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A short sound decoded whole: one 16-bit mono sample array per output channel.
struct DecodedSound
{
    std::vector<int16_t> left;
    std::vector<int16_t> right;
    uint32_t rate = 0;
};

// Decodes an Ogg Vorbis file. Stereo files split into their two channels, mono files play the same
// samples on both sides, and extra channels are dropped. Logs and returns false on failure, and for a
// file without a single sample frame.
bool DecodeOggFile(const std::string& path, const std::string& name, DecodedSound& out);

// Parses a RIFF/WAVE file of 16-bit PCM samples in one or two channels the same way. Every chunk is
// checked against the end of the file. Prints its progress and the RIFF faults to standard output; any
// other format, and a file without a whole sample frame, is refused in the log under `name`.
bool DecodeWaveFile(const std::string& path, const std::string& name, DecodedSound& out);
bool DecodeWaveBytes(const std::vector<unsigned char>& bytes, const std::string& name, DecodedSound& out);
