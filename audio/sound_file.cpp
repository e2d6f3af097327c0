/*
 * Decodes short sounds whole into DecodedSound: Ogg Vorbis through vorbisfile, read to the end
 * into one byte vector, and WAV by walking its RIFF chunks. Both paths finish in SplitChannels,
 * which turns interleaved little-endian 16-bit frames into the left and right arrays and copies
 * the first channel to both sides for mono. The WAV walk keeps the last "fmt " chunk it passed and
 * judges it only when the "data" chunk arrives, so a format must come before the data. Failures
 * are logged under the caller's name, not the path.
 */
#include "audio/sound_file.h"

#include "core/debug_stream.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>

namespace
{

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatExtensible = 0xFFFE;

uint32_t ReadU32(const unsigned char* p)
{
    // Little-endian assembly. The top byte is widened to uint32_t before its shift because a
    // promoted int shifted by 24 could not hold bytes of 0x80 and above. Bytes 10 00 00 00 give
    // 16.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24);
}
uint16_t ReadU16(const unsigned char* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// Splits interleaved little-endian 16-bit samples into the two output channels; mono feeds both. False
// when not one whole frame is there.
bool SplitChannels(const unsigned char* bytes, size_t byteCount, int channels, DecodedSound& out)
{
    if (channels < 1)
        return false;
    // A frame is two bytes per channel, and a trailing partial frame is dropped: 10 stereo bytes
    // make 2 frames of 4 bytes with 2 bytes left over. With six channels a frame is 12 bytes and
    // only its first two samples are read.
    const size_t frameBytes = 2 * static_cast<size_t>(channels);
    const size_t frames = byteCount / frameBytes;
    if (frames == 0)
        return false;
    out.left.resize(frames);
    out.right.resize(frames);
    for (size_t i = 0; i < frames; ++i)
    {
        const unsigned char* frame = bytes + i * frameBytes;
        // The unsigned word becomes the signed sample, so bytes FF FF read as -1.
        out.left[i] = static_cast<int16_t>(ReadU16(frame));
        out.right[i] = static_cast<int16_t>(ReadU16(channels > 1 ? frame + 2 : frame));
    }
    return true;
}

// What a WAV "fmt " chunk says.
struct WaveFormat
{
    bool seen = false;
    size_t size = 0;
    uint16_t tag = 0;
    uint16_t channels = 0;
    uint32_t rate = 0;
    uint16_t bits = 0;
    // For the extensible tag: the sub-format's code.
    uint16_t subFormat = 0;

    // Only 16-bit PCM in one or two channels passes, tagged either plainly as PCM or as extensible
    // with a PCM sub-format. A rate of 0 or one above the int32_t range is refused.
    bool Plays() const
    {
        const bool pcm = tag == kFormatPcm || (tag == kFormatExtensible && subFormat == kFormatPcm);
        return seen && size >= 16 && pcm && bits == 16 && (channels == 1 || channels == 2) && rate > 0 &&
               rate <= static_cast<uint32_t>(std::numeric_limits<int32_t>::max());
    }

    // Builds the log text for a refused format, such as "8-bit PCM, 1 channel, 22050 Hz" or
    // "16-bit format 3, 2 channels, 44100 Hz".
    std::string Describe() const
    {
        if (!seen)
            return "no format chunk";
        if (size < 16)
            return "a format chunk of " + std::to_string(size) + " bytes";
        const bool pcm = tag == kFormatPcm || (tag == kFormatExtensible && subFormat == kFormatPcm);
        return std::to_string(bits) + "-bit " + (pcm ? std::string("PCM") : "format " + std::to_string(tag)) +
               ", " + std::to_string(channels) + (channels == 1 ? " channel, " : " channels, ") +
               std::to_string(rate) + " Hz";
    }
};

// Reads the fields at fixed offsets in the chunk body: tag at 0, channels at 2, rate at 4 and bits
// per sample at 14. A body under 16 bytes still marks the chunk as seen, with zero fields, and
// Plays then refuses it by its size.
WaveFormat ReadWaveFormat(const unsigned char* body, size_t size)
{
    WaveFormat format;
    format.seen = true;
    format.size = size;
    if (size < 16)
        return format;
    format.tag = ReadU16(body);
    format.channels = ReadU16(body + 2);
    format.rate = ReadU32(body + 4);
    format.bits = ReadU16(body + 14);
    // The sub-format code is taken from the first two bytes at offset 24, and only when the chunk
    // holds those bytes.
    if (format.tag == kFormatExtensible && size >= 26)
        format.subFormat = ReadU16(body + 24);
    return format;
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
    // After a successful open, ov_open owns the FILE and ov_clear closes it, so only the failure
    // branch closes it by hand.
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
        // Asks for little-endian (0), 16-bit (2), signed (1) samples, which is the layout
        // SplitChannels reads. The result is a byte count: 0 at the end and negative on a decode
        // error.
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

    // A stream without a single sample frame leaves nothing to play.
    if (!SplitChannels(reinterpret_cast<const unsigned char*>(pcm.data()), pcm.size(), channels, out))
    {
        debugStream << "Error opening sound file: " << name << "\n";
        return false;
    }
    return true;
}

bool DecodeWaveFile(const std::string& path, const std::string& name, DecodedSound& out)
{
    // The WAV messages go to standard output, which is block-buffered when redirected: each is flushed at
    // once so it keeps its place beside the unbuffered debug log and survives an abnormal exit.
    std::printf("wave file \"%s\"\n", path.c_str());
    std::fflush(stdout);
    // A file that does not open yields no bytes, which DecodeWaveBytes reports as not RIFF.
    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                           std::istreambuf_iterator<char>());
    return DecodeWaveBytes(bytes, name, out);
}

bool DecodeWaveBytes(const std::vector<unsigned char>& bytes, const std::string& name, DecodedSound& out)
{
    const size_t size = bytes.size();
    if (size < 4 || std::memcmp(bytes.data(), "RIFF", 4) != 0)
    {
        std::printf("not RIFF\n");
        std::fflush(stdout);
        return false;
    }
    // The RIFF size field at offset 4 is never read; the walk goes by the real byte count.
    if (size < 12 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
    {
        std::printf("not WAVE\n");
        std::fflush(stdout);
        return false;
    }
    WaveFormat format;
    size_t offset = 12;
    // Chunks follow each other with no pad byte; a header or body running past the end stops the walk.
    while (size - offset >= 8)
    {
        const unsigned char* chunk = bytes.data() + offset;
        // The loop condition keeps size - offset at 8 or more, so this cannot wrap. It is the byte
        // count after this chunk's header.
        const size_t body = size - offset - 8;
        const uint32_t chunkSize = ReadU32(chunk + 4);
        if (std::memcmp(chunk, "fmt ", 4) == 0)
            format = ReadWaveFormat(chunk + 8, std::min<size_t>(chunkSize, body));
        else if (std::memcmp(chunk, "data", 4) == 0)
        {
            // Anything else would be read as 16-bit frames it is not.
            if (!format.Plays())
            {
                debugStream << "Unsupported sound file: " << name << " holds " << format.Describe() << "\n";
                return false;
            }
            // The data length is clamped to the bytes present, so a truncated data chunk still
            // plays the whole frames it holds.
            if (!SplitChannels(chunk + 8, std::min<size_t>(chunkSize, body), format.channels, out))
                break;
            out.rate = format.rate;
            return true;
        }
        // A chunk that claims more than remains ends the walk. Otherwise the next header follows
        // directly: a 16-byte fmt chunk at offset 12 puts the next one at 36.
        if (chunkSize > body)
            break;
        offset += 8 + chunkSize;
    }
    debugStream << "Error opening sound file: " << name << "\n";
    return false;
}
