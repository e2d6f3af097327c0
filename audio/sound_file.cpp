#include "audio/sound_file.h"

#include "core/debug_stream.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace
{

// Splits interleaved samples into the two output channels.
void SplitChannels(const int16_t* samples, size_t sampleCount, int channels, DecodedSound& out)
{
    if (channels < 1)
        return;
    const size_t frames = sampleCount / static_cast<size_t>(channels);
    out.left.resize(frames);
    out.right.resize(frames);
    for (size_t i = 0; i < frames; ++i)
    {
        const int16_t* frame = samples + i * static_cast<size_t>(channels);
        out.left[i] = frame[0];
        out.right[i] = channels > 1 ? frame[1] : frame[0];
    }
}

uint32_t ReadU32(const unsigned char* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24);
}
uint16_t ReadU16(const unsigned char* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

} // namespace

bool DecodeOggFile(const std::string& path, const std::string& name, DecodedSound& out)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
    {
        debugStream << "Error opening sound file: " << name << "\n";
        return false;
    }
    OggVorbis_File vf;
    if (ov_open(file, &vf, nullptr, 0) != 0)
    {
        std::fclose(file);
        debugStream << "Error opening ogg vorbis file: " << name << "\n";
        return false;
    }
    const vorbis_info* info = ov_info(&vf, -1);
    const int channels = info ? info->channels : 0;
    out.rate = info ? static_cast<uint32_t>(info->rate) : 0;

    std::vector<char> pcm;
    char piece[32768];
    for (;;)
    {
        int section = 0;
        const long n = ov_read(&vf, piece, sizeof(piece), 0, 2, 1, &section);
        if (n == 0)
            break;
        if (n < 0)
        {
            ov_clear(&vf);
            debugStream << "Error loading sound: " << name << "\n";
            return false;
        }
        pcm.insert(pcm.end(), piece, piece + n);
    }
    ov_clear(&vf);

    std::vector<int16_t> samples(pcm.size() / 2);
    std::memcpy(samples.data(), pcm.data(), samples.size() * 2);
    SplitChannels(samples.data(), samples.size(), channels, out);
    return channels > 0;
}

bool DecodeWaveFile(const std::string& path, DecodedSound& out)
{
    // The WAV messages go to standard output, which is block-buffered when redirected: each is flushed at
    // once so it keeps its place beside the unbuffered debug log and survives an abnormal exit.
    std::printf("wave file \"%s\"\n", path.c_str());
    std::fflush(stdout);
    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                           std::istreambuf_iterator<char>());
    return DecodeWaveBytes(bytes, out);
}

bool DecodeWaveBytes(const std::vector<unsigned char>& bytes, DecodedSound& out)
{
    const size_t size = bytes.size();
    if (size < 4 || std::memcmp(bytes.data(), "RIFF", 4) != 0)
    {
        std::printf("not RIFF\n");
        std::fflush(stdout);
        return false;
    }
    if (size < 12 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
    {
        std::printf("not WAVE\n");
        std::fflush(stdout);
        return false;
    }
    uint32_t rate = 0;
    int channels = 0;
    size_t offset = 12;
    // Chunks follow each other with no pad byte; a header or body running past the end stops the walk.
    while (size - offset >= 8)
    {
        const unsigned char* chunk = bytes.data() + offset;
        const size_t body = size - offset - 8;
        const uint32_t chunkSize = ReadU32(chunk + 4);
        if (std::memcmp(chunk, "fmt ", 4) == 0 && std::min<size_t>(chunkSize, body) >= 8)
        {
            channels = ReadU16(chunk + 10);
            rate = ReadU32(chunk + 12);
        }
        else if (std::memcmp(chunk, "data", 4) == 0)
        {
            if (rate == 0 || channels == 0)
                return false;
            const size_t dataBytes = std::min<size_t>(chunkSize, body);
            std::vector<int16_t> samples(dataBytes / 2);
            std::memcpy(samples.data(), chunk + 8, samples.size() * 2);
            out.rate = rate;
            SplitChannels(samples.data(), samples.size(), channels, out);
            return true;
        }
        if (chunkSize > body)
            return false;
        offset += 8 + chunkSize;
    }
    return false;
}
