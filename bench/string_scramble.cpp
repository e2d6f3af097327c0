/*
 * Times the string scrambler against a literal rendering of its bit permutation, over texts of 100
 * to 10000 bytes, after first checking that both give the same bytes.
 */
#include "wire/string_scramble.h"
#include "wire/scramble_keys.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

// Baseline: the permutation taken literally, each picked bit erased from a list, so every pick moves the
// bits behind it. Same output as EncryptString; compare the two per text size.
namespace
{
std::string EncryptByListRemoval(const std::string& text, const std::string& key)
{
    static const uint8_t kTable[16] = {0x4e, 0x91, 0xd2, 0x7a, 0x0b, 0xc3, 0x5f, 0x86,
                                       0xe1, 0xa7, 0x29, 0x4c, 0x6d, 0x08, 0xb3, 0xf5};
    // Bits are unpacked least significant first, so bit i is bit i % 8 of byte i / 8.
    const size_t bits = text.size() * 8;
    std::vector<uint8_t> remaining(bits);
    for (size_t i = 0; i < bits; ++i)
        remaining[i] = (static_cast<uint8_t>(text[i / 8]) >> (i % 8)) & 1;
    std::string out(text.size(), '\0');
    uint64_t j = 0;
    for (size_t t = 0; t < bits; ++t)
    {
        const auto k = static_cast<uint8_t>(key[j % key.size()]);
        // At step t the list still holds bits - t entries, never zero, so the modulo is defined.
        // With 8 bits and a key byte of 13, the first pick is index 5 and the list drops to 7
        // entries.
        const size_t p = k % remaining.size();
        if (remaining[p])
            out[t / 8] = static_cast<char>(out[t / 8] | (1 << (t % 8)));
        // Each erase shifts every later entry, so total work grows with the square of the bit
        // count, which is 80000 bits for the largest text.
        remaining.erase(remaining.begin() + static_cast<std::ptrdiff_t>(p));
        j += k & 0xFE;
    }
    // The second pass XORs each output byte with a table entry chosen by the low four bits of a
    // key byte. The key index restarts at 1 and steps by that byte with its low bit cleared.
    j = 1;
    for (char& byte : out)
    {
        const auto k = static_cast<uint8_t>(key[j % key.size()]);
        byte = static_cast<char>(byte ^ kTable[k & 15]);
        j += k & 0xFE;
    }
    return out;
}

std::string Text(int64_t bytes)
{
    std::string text(static_cast<size_t>(bytes), '\0');
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char>(i * 131 + 7);
    return text;
}

void BM_EncryptStringListRemoval(benchmark::State& state)
{
    const std::string text = Text(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(EncryptByListRemoval(text, kScoreSalt));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_EncryptStringListRemoval)->Arg(100)->Arg(500)->Arg(1000)->Arg(10000);

void BM_EncryptString(benchmark::State& state)
{
    const std::string text = Text(state.range(0));
    // This comparison runs once, outside the timed loop, so a mismatch marks the run as failed
    // without adding to its time.
    if (EncryptString(text, kScoreSalt) != EncryptByListRemoval(text, kScoreSalt))
        state.SkipWithError("the two renderings differ");
    for (auto _ : state)
        benchmark::DoNotOptimize(EncryptString(text, kScoreSalt));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_EncryptString)->Arg(100)->Arg(500)->Arg(1000)->Arg(10000);
} // namespace
