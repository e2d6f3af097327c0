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
// samples on both sides, and extra channels are dropped. Logs and returns false on failure.
bool DecodeOggFile(const std::string& path, const std::string& name, DecodedSound& out);

// Parses a RIFF/WAVE file of 16-bit samples the same way. Every chunk is checked against the end of the
// file. Prints its progress and faults to standard output and returns false when nothing can be loaded.
bool DecodeWaveFile(const std::string& path, DecodedSound& out);
bool DecodeWaveBytes(const std::vector<unsigned char>& bytes, DecodedSound& out);
