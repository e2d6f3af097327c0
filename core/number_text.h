#pragma once

#include <cstdint>
#include <string>

// Conversions between numbers and text for the scripts. None fails: text without a number gives 0.

// Leading white space, an optional sign, decimal digits; clamped to the int range.
int StringToInt(const std::string& text);
// A float from the start of the text as a stream extraction reads it (white space, sign, digits,
// decimal point, exponent), whatever the process locale.
float StringToFloat(const std::string& text);
// The last 8 characters as hexadecimal digits; any other character counts 0 but keeps its place.
uint32_t HexToInt(const std::string& text);
// Always 8 lowercase hexadecimal digits.
std::string IntToHex(uint32_t value);
