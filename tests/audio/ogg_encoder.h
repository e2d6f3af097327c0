/*
 * Builds Ogg Vorbis data in memory for the audio tests. Tone makes interleaved 16-bit sine
 * samples, EncodeOgg turns them into a complete file held in a string, and MeanLevel measures the
 * average level of one channel. Tone's output and EncodeOgg's input share one layout, `channels`
 * samples per frame in channel order.
 */
#pragma once

// Builds small Ogg Vorbis files in memory for the audio tests (header only: every .cpp in this folder is a
// test program of its own).

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

// Interleaved 16-bit samples, `channels` per frame.
inline std::string EncodeOgg(const std::vector<int16_t>& samples, int channels, long rate)
{
    vorbis_info info;
    vorbis_info_init(&info);
    // Variable-bitrate quality 0.4; a setup the encoder refuses aborts the test program.
    if (vorbis_encode_init_vbr(&info, channels, rate, 0.4f) != 0)
        std::abort();
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 1234);

    std::string out;
    auto append = [&out](const ogg_page& page)
    {
        out.append(reinterpret_cast<const char*>(page.header), static_cast<size_t>(page.header_len));
        out.append(reinterpret_cast<const char*>(page.body), static_cast<size_t>(page.body_len));
    };
    ogg_packet header, headerComment, headerCode;
    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &headerComment);
    ogg_stream_packetin(&stream, &headerCode);
    ogg_page page;
    // The three header packets are flushed onto pages of their own, so the audio data starts on a
    // fresh page.
    while (ogg_stream_flush(&stream, &page) != 0)
        append(page);

    // A trailing partial frame is dropped; channels must be nonzero.
    const size_t frames = samples.size() / static_cast<size_t>(channels);
    const size_t step = 1024;
    // Takes every block the analysis has ready, encodes it and pages out whatever packets it
    // yields.
    auto drain = [&]()
    {
        while (vorbis_analysis_blockout(&dsp, &block) == 1)
        {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet))
            {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0)
                    append(page);
            }
        }
    };
    for (size_t start = 0; start < frames; start += step)
    {
        const size_t count = std::min(step, frames - start);
        // Frames go in 1024 at a time; for example 2500 frames are fed as 1024, 1024 and 452.
        float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(count));
        // Deinterleaves into one float buffer per channel, scaled by 1/32768 into [-1, 1).
        for (size_t i = 0; i < count; ++i)
            for (int c = 0; c < channels; ++c)
                buffer[c][i] =
                    samples[(start + i) * static_cast<size_t>(channels) + static_cast<size_t>(c)] / 32768.0f;
        vorbis_analysis_wrote(&dsp, static_cast<int>(count));
        drain();
    }
    // Writing zero frames marks the end of input, so the last drain and flush emit the final
    // blocks and page.
    vorbis_analysis_wrote(&dsp, 0);
    drain();
    while (ogg_stream_flush(&stream, &page) != 0)
        append(page);

    // Cleared in the reverse order of setup.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

// A sine tone per channel (0 amplitude gives silence), `frames` long.
inline std::vector<int16_t> Tone(size_t frames, int channels, float frequency, long rate,
                                 const std::vector<float>& amplitudes)
{
    // amplitudes needs at least `channels` entries.
    std::vector<int16_t> samples(frames * static_cast<size_t>(channels));
    for (size_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
        {
            // Phase is 2π·f·i/rate; at 44100 Hz a 441 Hz tone repeats every 100 frames.
            const float value =
                amplitudes[static_cast<size_t>(c)] *
                std::sin(6.2831853f * frequency * static_cast<float>(i) / static_cast<float>(rate));
            // Scaled by 32767 and rounded, so amplitude 0.5 peaks at 16384.
            samples[i * static_cast<size_t>(channels) + static_cast<size_t>(c)] =
                static_cast<int16_t>(std::lround(value * 32767.0f));
        }
    return samples;
}

// Mean absolute sample value of one channel over a range of frames.
inline double MeanLevel(const int16_t* samples, size_t frames, int channels, int channel)
{
    double sum = 0.0;
    for (size_t i = 0; i < frames; ++i)
        sum += std::abs(
            static_cast<int>(samples[i * static_cast<size_t>(channels) + static_cast<size_t>(channel)]));
    // Zero frames gives 0 rather than dividing by zero.
    return frames ? sum / static_cast<double>(frames) : 0.0;
}
