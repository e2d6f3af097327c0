// The persisted-state files (VX_CFG, VX_STA, VX_FOG) and the member records inside them, read into the
// globals of real scripts and written back.
#include "fuzz/persist_host.h"
#include "script/persist_files.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static AppFlags flags;
    static ScriptHost* const host = MakePersistFuzzHost(flags).release();
    if (host == nullptr)
        std::abort();
    const PersistContext context = MakePersistContext(*host);
    for (const PersistFileKind kind :
         {PersistFileKind::Config, PersistFileKind::Stats, PersistFileKind::FogPresets})
    {
        if (DecodePersistFile(context, kind, data, size))
            EncodePersistFile(context, kind);
    }
    return 0;
}
