#pragma once

#include <string>

// Letters, digits, "-", "." and "_" stay; every other byte becomes "%" and two upper-case hex digits.
std::string UrlEncode(const std::string& text);
