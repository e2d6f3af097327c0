#pragma once

#include <angelscript.h>

#include <cstddef>

// True when the script library loads `bytes` as bytecode into `module` without complaint, tried in a
// throw-away copy of the process so that input the library cannot handle never stops this one. Also
// true when no copy could be made (the caller's own checks then stand alone).
bool ByteCodeLoadsInChild(AngelScript::asIScriptModule* module, const unsigned char* bytes, std::size_t size);
