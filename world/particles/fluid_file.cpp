/*
 * Reads and writes the nine wind tunables as one fixed-size data file: a header, then each value
 * as 16.16 fixed point.
 */
#include "core/data_file.h"
#include "world/particles/fluid.h"

#include <array>

namespace
{
constexpr const char* kMagic = "VX_WND";
constexpr uint16_t kVersion = 2;
constexpr int kValues = 9;
// Nine 16.16 fixed-point values after the header.
constexpr uint32_t kFileBytes = kFileHeaderBytes + kValues * 4;

const DataFileMessages kMessages{"Could not open wind data!\n", "Wind data invalid!\n",
                                 "Wind data out of date!.\n", "Error writing wind data!\n"};

// Sets the file order. load and save both walk this list, so a new tunable has to go here in the
// same place for both and be counted in kValues.
std::array<float*, kValues> Values(FluidTunables& t)
{
    return {&t.velocity_diffusion,     &t.pressure_diffusion,  &t.velocity_friction_a,
            &t.velocity_friction_b,    &t.velocity_friction_c, &t.vorticity,
            &t.pressure_accelleration, &t.velocity_advection,  &t.pressure_advection};
}
} // namespace

void qo_fluid::load()
{
    std::vector<uint8_t> bytes;
    qoBitStream stream;
    uint16_t version = 0;
    // Only version 2 with the exact file size is accepted; on any failure the current tunables
    // stay as they are.
    if (!OpenDataFile(
            kDataPath, kMagic, kMessages, [](uint16_t v) { return v == kVersion; }, kFileBytes, bytes, stream,
            version))
    {
        return;
    }
    // The values go into a fresh set and replace the tunables only after all nine are read.
    FluidTunables loaded;
    for (float* value : Values(loaded))
        *value = stream.ReadFixed(16, 16);
    tunables = loaded;
}

void qo_fluid::save() const
{
    // Values needs a non-const reference, hence the copy in this const method.
    FluidTunables copy = tunables;
    SaveDataFile(kDataPath, kMessages,
                 [&copy](qoBitStream& stream, uint32_t size)
                 {
                     WriteFileHeader(stream, kMagic, kVersion, size);
                     for (const float* value : Values(copy))
                         stream.WriteFixed(*value, 16, 16);
                 });
}
