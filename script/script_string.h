#pragma once

#include "script/registration_variant.h"

#include <angelscript.h>

#include <string>

// Registers the script `string` (the engine's std::string, shared with natives unconverted), its literal
// factory and formatInt / formatFloat / parseInt / parseFloat. The engine should run with
// asEP_PROPERTY_ACCESSOR_MODE 3 so that `length()` stays a method beside `get_length()`. The portable
// variant has no aliases but `find`, no findLast and none of the four global functions.
void RegisterScriptString(AngelScript::asIScriptEngine* engine,
                          RegistrationVariant variant = LibraryRegistrationVariant());

// The longest string that scripts can make by resizing or appending (64 MiB); past it they get the
// script exception "Too large string size".
inline constexpr size_t kMaxScriptStringLength = size_t(1) << 26;

// The text forms that the string operators use, locale-independent; exposed for engine code and tests.
std::string FormatInt(long long value, const std::string& options, unsigned width);
std::string FormatFloat(double value, const std::string& options, unsigned width, unsigned precision);
long long ParseInt(const std::string& text, unsigned base, unsigned* byteCount);
double ParseFloat(const std::string& text, unsigned* byteCount);
