#pragma once

#include "translator/persisted_member_names.h"

#include <angelscript.h>

#include <cstddef>
#include <cstdint>
#include <string>

class qoBitStream;

// The compiled module "main" with the persisted member names, so a build without script sources can run
// and still save its scripts' state.
inline constexpr const char* kByteCodeCachePath = "content/scripts/main2";

// The whole file, magic to bytecode; runs once measuring (totalSize 0) and once writing. False when the
// library could not write the module's bytecode.
bool WriteByteCodeCache(qoBitStream& stream, uint32_t totalSize, const PersistedMemberNames& names,
                        AngelScript::asIScriptModule* module);

// Writes the file through a temporary file and a rename. False (with a log line) when it could not.
bool SaveByteCodeCache(const std::string& path, const PersistedMemberNames& names,
                       AngelScript::asIScriptModule* module);

// Checks the header and the member-name records of a whole cache file, everything the script library
// does not read. On success `names` holds the file's names and `byteCodeStart` the offset of the bytecode
// (never at the end); otherwise both are left as they were.
bool ReadByteCodeCacheRecords(const uint8_t* data, std::size_t size, PersistedMemberNames& names,
                              std::size_t& byteCodeStart);

enum class CacheLoadResult
{
    Missing,  // no file: nothing said, nothing changed
    Invalid,  // refused with "Script data invalid!\n"; nothing changed
    Rejected, // the records were sound but the library would not load the bytecode
    Loaded,
};

// Checks the whole file before the script library sees any of it, then merges the member names into
// `names` and loads the bytecode into `module`.
CacheLoadResult LoadByteCodeCache(const std::string& path, PersistedMemberNames& names,
                                  AngelScript::asIScriptModule* module);
