// Level files (VX_LVL) and save games (VX_LDF), then a write of whatever was accepted.
#include "world/level_files/level_file.h"
#include "world/scene/scene.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // One scene for the run: building one per input would spend the time on the segment ring.
    static qo_scene* const scene = new qo_scene({}, 21, 25, "fuzz");
    for (const bool isDiff : {false, true})
    {
        if (ReadLevel(*scene, data, size, isDiff))
        {
            scene->Segments()->Reset();
            scene->update();
            scene->Segments()->SaveBackup();
            WriteLevel(*scene, isDiff);
        }
    }
    return 0;
}
