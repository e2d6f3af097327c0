// Replays as the service serves them (VX_RPL): read, and when one loads, played (lists 0 to 3, gaps and
// missing lists included) and written again.
#include "world/replay/replay.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > UINT32_MAX)
        return 0;
    Replay replay;
    if (!replay.ReadReplay(data, static_cast<uint32_t>(size)))
        return 0;
    replay.StartPlayback();
    for (int step = 0; step < 300; ++step)
    {
        for (uint32_t list = 0; list < 4; ++list)
            replay.GetReplayFrame(list);
        replay.StepInputChannels();
    }
    replay.WriteReplay();
    return 0;
}
