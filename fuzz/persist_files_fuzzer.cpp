// The persisted-state files (VX_CFG, VX_STA, VX_FOG) and the member records inside them, read into the
// globals of real scripts and written back.
#include "fuzz/persist_host.h"
#include "script/persist_files.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static AppFlags flags;
    // Built once and torn down at exit, so what the scripts hold is freed before the leak check.
    static const std::unique_ptr<ScriptHost> host = MakePersistFuzzHost(flags);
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
