// Particle types (VX_PRT), global emitters (VX_EMT) and wind data (VX_WND). Each input is offered to all
// three readers under their fixed names; what one accepts is written back and read again.
#include "world/particles/fluid.h"
#include "world/particles/particle_engine.h"
#include "world/particles/script_ref.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{
// The readers take fixed paths under the working folder, so the run works in a folder of its own.
bool EnterScratchFolder()
{
    std::string folder = (std::filesystem::temp_directory_path() / "ravelwick-fuzz-XXXXXX").string();
    if (::mkdtemp(folder.data()) == nullptr)
        return false;
    std::filesystem::current_path(folder);
    std::filesystem::create_directories(std::filesystem::path(qo_fluid::kDataPath).parent_path());
    return true;
}

void WriteFile(const char* path, const uint8_t* data, size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = EnterScratchFolder();
    if (!ready)
        std::abort();
    for (const char* path :
         {qo_particle_engine::kParticlePath, qo_particle_engine::kEmitterPath, qo_fluid::kDataPath})
        WriteFile(path, data, size);

    auto fluid = ScriptRef<qo_fluid>::Adopt(new qo_fluid());
    auto engine = ScriptRef<qo_particle_engine>::Adopt(
        new qo_particle_engine(nullptr, nullptr, fluid.get(), nullptr, "particles"));
    // The second pass reads what the first wrote over what it loaded.
    for (int pass = 0; pass < 2; ++pass)
    {
        engine->load_particles();
        engine->load_emitters();
        fluid->load();
        engine->save_particles();
        engine->save_emitters();
        fluid->save();
    }
    return 0;
}
