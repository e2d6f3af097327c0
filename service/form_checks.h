#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Checks of the values that requests carry. Each accepts only what the service stores or answers with.

// Plain decimal digits without sign or spaces, at most 4294967295.
std::optional<uint32_t> ParseDecimal(std::string_view text);

// 1 to 32 printable ASCII bytes, no leading or trailing space (names appear in every score list).
bool IsUserName(std::string_view name);
// 1 to 128 bytes, any but NUL.
bool IsPassword(std::string_view password);
// Up to 254 printable bytes without spaces, one "@" with text on both sides.
bool IsEmail(std::string_view email);
// A level name that is also a safe file name, at most 128 bytes.
bool IsLevelName(std::string_view name);
// Letters and digits only, exactly `length` of them.
bool IsAlphanumeric(std::string_view text, size_t length);

// Undoes "%XX" escapes (either case of hex digit) and "+"; nullopt for a broken escape.
std::optional<std::string> PercentDecode(std::string_view text);

// Text safe inside HTML element content and quoted attribute values.
std::string EscapeHtml(std::string_view text);
