/*
 * Measures qoBitStream's field writes and reads against byte-aligned memcpy baselines. One set
 * uses a mixed record of integers, a 6-bit string and two fixed-point numbers. Another uses runs
 * of 32-bit words, read aligned, at a 3-bit offset, per field into a volatile sink, and as one
 * block copy. Each benchmark reports bytes processed: bit-stream figures count the packed bits
 * divided by 8, and memcpy figures count the byte-aligned layout.
 */
#include "core/bit_stream.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

// A typical record: an 8, a 16 and a 32-bit field, a 6-bit name of 10 characters, two 32.8 fixed-point
// numbers. In bits: 8 + 16 + 32 + 60 + 80 = 196; byte-aligned as a plain struct copy: 1 + 2 + 4 + 10 + 8.
namespace
{
constexpr int kRecords = 4096;
// At 196 bits per record, 4096 records pack into 802,816 bits, or 100,352 bytes, and the write and
// read benchmarks report that byte count.
constexpr int kRecordBits = 8 + 16 + 32 + 60 + 40 + 40;
// 25 bytes per record, laid out at offsets 0, 1, 3, 7, 17 and 21, with the two fixed-point numbers
// held as 4-byte floats.
constexpr int kPlainRecordBytes = 1 + 2 + 4 + 10 + 4 + 4;

void WriteMix(qoBitStream& stream)
{
    for (int i = 0; i < kRecords; ++i)
    {
        // Each value is masked to its field width: i = 300 writes 44 in the 8-bit field and 900 in
        // the 16-bit one.
        stream.WriteUInt(static_cast<uint64_t>(i) & 0xFF, 8);
        stream.WriteUInt(static_cast<uint64_t>(i) * 3 & 0xFFFF, 16);
        // The product masked to 32 bits gives a different word for each record.
        stream.WriteUInt(static_cast<uint64_t>(i) * 2654435761u & 0xFFFFFFFF, 32);
        stream.WriteString6("enemy_bear", 10);
        stream.WriteFixed(static_cast<float>(i) * 0.5f, 32, 8);
        // The second number is negative, so signed fixed-point values are written too.
        stream.WriteFixed(-static_cast<float>(i) * 0.25f, 32, 8);
    }
}

void BM_BitStreamWriteMix(benchmark::State& state)
{
    qoBitStream stream(kRecords * kRecordBits / 8 + 8);
    for (auto _ : state)
    {
        stream.Clear();
        WriteMix(stream);
        // Keeps the written bytes from being optimised away.
        benchmark::DoNotOptimize(stream.GetData());
    }
    // int64_t{kRecords} makes the product 64-bit; in int it would overflow after about 2,700
    // iterations.
    state.SetBytesProcessed(state.iterations() * int64_t{kRecords} * kRecordBits / 8);
}
BENCHMARK(BM_BitStreamWriteMix);

void BM_BitStreamReadMix(benchmark::State& state)
{
    qoBitStream stream(kRecords * kRecordBits / 8 + 8);
    // The records are written once, outside the timed loop. Each iteration rewinds to position 0
    // and reads them back in the order WriteMix wrote them.
    WriteMix(stream);
    char name[10];
    for (auto _ : state)
    {
        stream.SetPosition(0);
        uint64_t sum = 0;
        float fixed = 0;
        for (int i = 0; i < kRecords; ++i)
        {
            sum += stream.ReadUInt(8);
            sum += stream.ReadUInt(16);
            sum += stream.ReadUInt(32);
            stream.ReadString6(name, 10);
            fixed += stream.ReadFixed(32, 8);
            fixed += stream.ReadFixed(32, 8);
        }
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(fixed);
        benchmark::DoNotOptimize(name);
    }
    state.SetBytesProcessed(state.iterations() * int64_t{kRecords} * kRecordBits / 8);
}
BENCHMARK(BM_BitStreamReadMix);

// The same records, byte-aligned, copied field by field with memcpy.
void BM_MemcpyReadMix(benchmark::State& state)
{
    // The bytes are a constant pattern, not the records WriteMix builds; only the copy work is
    // compared.
    std::vector<unsigned char> buffer(kRecords * kPlainRecordBytes, 0x5A);
    char name[10];
    for (auto _ : state)
    {
        const unsigned char* p = buffer.data();
        uint64_t sum = 0;
        float fixed = 0;
        for (int i = 0; i < kRecords; ++i)
        {
            uint8_t a;
            uint16_t b;
            uint32_t c;
            float x, y;
            std::memcpy(&a, p, 1);
            std::memcpy(&b, p + 1, 2);
            std::memcpy(&c, p + 3, 4);
            std::memcpy(name, p + 7, 10);
            std::memcpy(&x, p + 17, 4);
            std::memcpy(&y, p + 21, 4);
            p += kPlainRecordBytes;
            sum += a + b + c;
            fixed += x + y;
            // Sits inside the loop so every record's name copy is kept, not just the last.
            benchmark::DoNotOptimize(name);
        }
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(fixed);
    }
    // Counts 25 bytes per record against the bit stream's 24.5, so each side's throughput covers
    // the same records in their own sizes.
    state.SetBytesProcessed(state.iterations() * int64_t{kRecords} * kPlainRecordBytes);
}
BENCHMARK(BM_MemcpyReadMix);

// 32-bit fields only: the bit reader against the same words copied out with memcpy, one at a time and
// as one block.
constexpr int kWords = 16384;

void BM_BitStreamRead32(benchmark::State& state)
{
    qoBitStream stream(kWords * 4 + 8);
    for (int i = 0; i < kWords; ++i)
    {
        stream.WriteUInt(static_cast<uint64_t>(i) * 2654435761u & 0xFFFFFFFF, 32);
    }
    for (auto _ : state)
    {
        stream.SetPosition(0);
        uint64_t sum = 0;
        for (int i = 0; i < kWords; ++i)
        {
            sum += stream.ReadUInt(32);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * int64_t{kWords} * 4);
}
BENCHMARK(BM_BitStreamRead32);

void BM_BitStreamRead32Unaligned(benchmark::State& state)
{
    qoBitStream stream(kWords * 4 + 8);
    // A 3-bit field written first puts every following 32-bit word off byte boundaries, and
    // SetPosition(3) starts reading past it.
    stream.WriteUInt(0, 3);
    for (int i = 0; i < kWords; ++i)
    {
        stream.WriteUInt(static_cast<uint64_t>(i) * 2654435761u & 0xFFFFFFFF, 32);
    }
    for (auto _ : state)
    {
        stream.SetPosition(3);
        uint64_t sum = 0;
        for (int i = 0; i < kWords; ++i)
        {
            sum += stream.ReadUInt(32);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * int64_t{kWords} * 4);
}
BENCHMARK(BM_BitStreamRead32Unaligned);

void BM_MemcpyRead32(benchmark::State& state)
{
    std::vector<unsigned char> buffer(kWords * 4, 0x5A);
    for (auto _ : state)
    {
        uint64_t sum = 0;
        for (int i = 0; i < kWords; ++i)
        {
            uint32_t word;
            std::memcpy(&word, buffer.data() + i * 4, 4);
            sum += word;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * int64_t{kWords} * 4);
}
BENCHMARK(BM_MemcpyRead32);

// The fair baseline for field reading: a byte-aligned reader that checks the bounds and copies each
// 32-bit field out on its own. Every field goes to a volatile sink, so the loop cannot become one vector
// sum as BM_MemcpyRead32 does (GCC vectorises that one).
void BM_MemcpyRead32Fields(benchmark::State& state)
{
    std::vector<unsigned char> buffer(kWords * 4, 0x5A);
    const unsigned char* data = buffer.data();
    const size_t size = buffer.size();
    volatile uint32_t sink = 0;
    for (auto _ : state)
    {
        size_t offset = 0;
        for (int i = 0; i < kWords; ++i)
        {
            uint32_t word = 0;
            // The check mirrors a bounds-checked reader. Here it always holds, since 16384 words
            // fill the buffer exactly.
            if (offset + 4 <= size)
            {
                std::memcpy(&word, data + offset, 4);
            }
            offset += 4;
            // A volatile store per field keeps one copy and one store per word.
            sink = word;
        }
    }
    // The sink is read once after timing so DoNotOptimize sees its last value.
    const uint32_t last = sink;
    benchmark::DoNotOptimize(last);
    state.SetBytesProcessed(state.iterations() * int64_t{kWords} * 4);
}
BENCHMARK(BM_MemcpyRead32Fields);

// The bit reader with the same sink per field.
void BM_BitStreamRead32Fields(benchmark::State& state)
{
    qoBitStream stream(kWords * 4 + 8);
    for (int i = 0; i < kWords; ++i)
    {
        stream.WriteUInt(static_cast<uint64_t>(i) * 2654435761u & 0xFFFFFFFF, 32);
    }
    volatile uint32_t sink = 0;
    for (auto _ : state)
    {
        stream.SetPosition(0);
        for (int i = 0; i < kWords; ++i)
        {
            // Reads with ReadU32, whereas BM_BitStreamRead32 uses ReadUInt(32).
            sink = stream.ReadU32();
        }
    }
    const uint32_t last = sink;
    benchmark::DoNotOptimize(last);
    state.SetBytesProcessed(state.iterations() * int64_t{kWords} * 4);
}
BENCHMARK(BM_BitStreamRead32Fields);

void BM_MemcpyBlock(benchmark::State& state)
{
    std::vector<unsigned char> from(kWords * 4, 0x5A);
    std::vector<unsigned char> to(kWords * 4);
    for (auto _ : state)
    {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
        // ClobberMemory makes the compiler treat the copied bytes as written before the next
        // iteration.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t{kWords} * 4);
}
BENCHMARK(BM_MemcpyBlock);
} // namespace
