#pragma once

// The engine's one pseudo-random generator: the classic 15-bit linear congruential sequence
// (seed * 214013 + 2531011, result (seed >> 16) & 0x7FFF), so values and spreads match across platforms
// whatever the C library's rand() range is.
constexpr int kQoRandMax = 0x7FFF;

void qoSrand(unsigned seed);
// 0 to 32767.
int qoRand();
