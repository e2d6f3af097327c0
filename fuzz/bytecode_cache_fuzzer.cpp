// Bytecode caches (VX_CAS) up to the hand-over to the script library: the header and the persisted member
// names that the engine reads itself.
#include "script/bytecode_cache.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PersistedMemberNames names;
    std::size_t byteCodeStart = 0;
    if (ReadByteCodeCacheRecords(data, size, names, byteCodeStart) && byteCodeStart >= size)
        __builtin_trap();
    return 0;
}
