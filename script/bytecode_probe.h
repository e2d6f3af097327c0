#pragma once

#include <angelscript.h>

#include <cstddef>

// How long the copy may take before it is killed and the bytes refused. A sound cache loads in well
// under a second even in the sanitizer build; a copy caught in a loop must not hold up the start.
constexpr int kByteCodeProbeTimeoutMilliseconds = 3000;

// True when the script library loads `bytes` as bytecode into `module` without complaint, tried in a
// throw-away copy of the process so that input the library cannot handle never stops this one. Also
// true when no copy could be made (the caller's own checks then stand alone).
bool ByteCodeLoadsInChild(AngelScript::asIScriptModule* module, const unsigned char* bytes, std::size_t size);
