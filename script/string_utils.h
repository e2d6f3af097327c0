#pragma once

#include <angelscript.h>

#include <string>

class CScriptArray;

// Registers "array<string>@ split(const string &in) const" on string and
// "string join(const array<string> &in, const string &in)". Needs array<T> and string registered first.
void RegisterStringUtils(AngelScript::asIScriptEngine* engine);

// The parts of `text` between occurrences of `delimiter`, as a new array<string> (one reference, the
// caller's). An empty delimiter gives the whole text as the one part.
CScriptArray* SplitString(AngelScript::asIScriptEngine* engine, const std::string& text,
                          const std::string& delimiter);
std::string JoinStrings(const CScriptArray& parts, const std::string& delimiter);
