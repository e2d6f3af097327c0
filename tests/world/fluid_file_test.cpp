/*
 * Tests the wind data file of qo_fluid. A hand-written golden file is read into the tunables and
 * saved back identically. Saved values come back to within one 16.16 fixed-point step, and bad or
 * missing files print a message and leave the tunables alone. Scripts can tune, step, save and
 * load the fluid. Each test runs in a temporary folder that the fixture makes the working
 * directory, so kDataPath resolves inside it. A new qo_fluid reads the file when it is built, so
 * any message it prints comes at construction.
 */
#include "audio/audio_scene_api.h"
#include "graphics/render_scene_api.h"
#include "world/particles/fluid.h"
#include "world/particles/particle_api.h"
#include "world/particles/script_ref.h"

#include "tests/support/script_test_engine.h"
#include "tests/support/temp_dir.h"
#include "tests/world/hex.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

namespace
{
namespace fs = std::filesystem;

// magic "VX_WND", version 2, size 48, then the nine tunables as 16.16 fixed point (sign bit, 15 bits of
// whole number, 16 bits of fraction in 32768ths): 0.5, 1.0, 0.25, 2.0, 0, -1.5, 3.0, 100, 10.75.
const std::string kGolden = FromHex("56 58 5F 57 4E 44  02 00  30 00 00 00"
                                    "00 00 00 40  02 00 00 00  00 00 00 20  04 00 00 00  00 00 00 00"
                                    "05 00 00 40  06 00 00 00  C8 00 00 00  14 00 00 60");

// Runs the callback with stderr captured and returns what was written, so the tests can compare it
// with the exact error text.
std::string Captured(const std::function<void()>& run)
{
    testing::internal::CaptureStderr();
    run();
    return testing::internal::GetCapturedStderr();
}

class WindDataTest : public testing::Test
{
protected:
    ScriptRef<qo_fluid> NewFluid()
    {
        ScriptRef<qo_fluid> fluid;
        // Construction reads the data file and may print; the text is dropped here, so tests that
        // check messages build the fluid themselves.
        Captured([&] { fluid = ScriptRef<qo_fluid>::Adopt(new qo_fluid()); });
        return fluid;
    }

    TempDir dir_;
    // Members are built in declaration order, so dir_ exists before cwd_ takes its path.
    ScopedWorkingDir cwd_{dir_.path()};
};

TEST_F(WindDataTest, ReadsTheHandWrittenFileAndWritesItBackByteForByte)
{
    // Written before the fluid is built, because construction is what reads it.
    dir_.Write(qo_fluid::kDataPath, kGolden);
    ScriptRef<qo_fluid> fluid = NewFluid();
    const FluidTunables& t = fluid->tunables;
    // Exact equality holds because every value in the golden file is exact both in 16.16 and as a
    // float.
    EXPECT_EQ(t.velocity_diffusion, 0.5f);
    EXPECT_EQ(t.pressure_diffusion, 1.0f);
    EXPECT_EQ(t.velocity_friction_a, 0.25f);
    EXPECT_EQ(t.velocity_friction_b, 2.0f);
    EXPECT_EQ(t.velocity_friction_c, 0.0f);
    EXPECT_EQ(t.vorticity, -1.5f);
    EXPECT_EQ(t.pressure_accelleration, 3.0f);
    EXPECT_EQ(t.velocity_advection, 100.0f);
    EXPECT_EQ(t.pressure_advection, 10.75f);

    // Removing the file first means the comparison below can only match bytes that save itself
    // wrote.
    fs::remove(dir_ / qo_fluid::kDataPath);
    fluid->save();
    EXPECT_EQ(TempDir::Read(dir_ / qo_fluid::kDataPath), kGolden);
}

TEST_F(WindDataTest, SavedValuesComeBackToTheFixedPointsPrecision)
{
    // No file exists yet, so NewFluid starts from the default tunables and save has a folder to
    // write into.
    fs::create_directories(dir_ / "content/data");
    ScriptRef<qo_fluid> fluid = NewFluid();
    fluid->tunables = FluidTunables{0.123f, 7.5f, 0.001f, 0.01f, 0.02f, -3.3f, 2.0f, 50.0f, 32767.0f};
    fluid->save();
    // Always 48 bytes, the same header and nine fields as the golden file, whatever the values.
    EXPECT_EQ(TempDir::Read(dir_ / qo_fluid::kDataPath).size(), 48u);
    // Beyond the field: clamped to its largest value.
    fluid->tunables.velocity_diffusion = 1e9f;
    // A second fluid reads what the first saved; the 1e9 set just above has not been saved, so it
    // is not what this one sees.
    ScriptRef<qo_fluid> again = NewFluid();
    const FluidTunables& t = again->tunables;
    // The tolerance is one step of 1/32768; velocity_friction_b, pressure_accelleration and
    // velocity_advection are not checked here.
    for (auto [loaded, saved] : {std::pair{t.velocity_diffusion, 0.123f},
                                 {t.pressure_diffusion, 7.5f},
                                 {t.velocity_friction_a, 0.001f},
                                 {t.velocity_friction_c, 0.02f},
                                 {t.vorticity, -3.3f},
                                 {t.pressure_advection, 32767.0f}})
        EXPECT_NEAR(loaded, saved, 1.0f / 32768.0f);

    fluid->save();
    again->load();
    // Saving 1e9 and loading it gives about 32768, the top of the 15 whole-number bits, within 1.
    EXPECT_NEAR(again->tunables.velocity_diffusion, 32768.0f, 1.0f);
}

TEST_F(WindDataTest, BadFilesAreRefusedWithTheirMessageAndChangeNothing)
{
    std::string version1 = kGolden;
    // Each copy changes one byte of the golden file; with 48 bytes present, a size of 49 overruns
    // the file and 40 cannot hold nine values.
    version1[6] = 1;
    std::string oversized = kGolden;
    oversized[8] = 49; // claims a byte more than the file holds
    std::string undersized = kGolden;
    undersized[8] = 40; // too small for the nine values
    std::string magic = kGolden;
    magic[5] = 'X';
    struct Case
    {
        const char* name;
        std::string bytes; // empty: no file at all
        const char* message;
    };
    const Case cases[] = {
        {"missing", "", "Could not open wind data!\n"},
        {"bad magic", magic, "Wind data invalid!\n"},
        {"old version", version1, "Wind data out of date!.\n"},
        {"truncated", kGolden.substr(0, 30), "Wind data invalid!\n"},
        {"header only", kGolden.substr(0, 7), "Wind data invalid!\n"},
        {"size beyond the file", oversized, "Wind data invalid!\n"},
        {"size too small", undersized, "Wind data invalid!\n"},
    };
    // Each case starts from an empty folder, so the previous case's file cannot be read.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir_ / "content");
        // Empty bytes mean no file is written, which gives the missing case.
        if (!c.bytes.empty())
            dir_.Write(qo_fluid::kDataPath, c.bytes);
        ScriptRef<qo_fluid> fluid;
        // A failed read at construction must print its message and leave the default vorticity of
        // 0.4.
        EXPECT_EQ(Captured([&] { fluid = ScriptRef<qo_fluid>::Adopt(new qo_fluid()); }), c.message);
        EXPECT_FLOAT_EQ(fluid->tunables.vorticity, 0.4f);
        // Setting a value before load shows that a failing load keeps what is in memory instead of
        // resetting to defaults.
        fluid->tunables.vorticity = 9.0f;
        EXPECT_EQ(Captured([&] { fluid->load(); }), c.message);
        EXPECT_EQ(fluid->tunables.vorticity, 9.0f);
    }

    // A folder where the file should be: neither read nor written over.
    fs::remove_all(dir_ / "content");
    // A directory at the data path makes opening fail both for reading and for writing; save must
    // report this and leave the directory in place.
    fs::create_directories(dir_ / qo_fluid::kDataPath);
    ScriptRef<qo_fluid> fluid = NewFluid();
    EXPECT_EQ(Captured([&] { fluid->load(); }), "Could not open wind data!\n");
    EXPECT_EQ(Captured([&] { fluid->save(); }), "Error writing wind data!\n");
    EXPECT_TRUE(fs::is_directory(dir_ / qo_fluid::kDataPath));
}

TEST_F(WindDataTest, ScriptsTuneStepPushAndSaveTheWind)
{
    fs::create_directories(dir_ / "content/data");
    ScriptTestEngine script(
        [](AngelScript::asIScriptEngine* engine)
        {
            RegisterRenderSceneApi(engine);
            RegisterAudioSceneApi(engine);
            RegisterParticleApi(engine);
        });
    // The script zeroes vorticity, friction and pressure acceleration, adds velocity and steps,
    // then saves. It changes velocity_advection and loads, so the load brings back the saved 50.
    ASSERT_TRUE(script.Compile(R"(
        string test(qo_fluid@ wind)
        {
            wind.set_vorticity(0.0f);
            wind.velocity_friction_a = 0.0f;
            wind.set_velocity_friction_b(0.0f);
            wind.set_velocity_friction_c(0.0f);
            wind.pressure_accelleration = 0.0f;
            wind.add_velocity(4.0f, 5.0f, vec2(-2.0f, -1.0f), 1.0f);
            wind.update(0.5f);
            wind.save();
            wind.set_velocity_advection(1.0f);
            wind.load();
            return wind.get_vorticity() + " " + wind.velocity_advection + " " + wind.get_pressure_advection();
        }
    )")) << script.messages();
    ScriptRef<qo_fluid> fluid = NewFluid();
    std::string outcome;
    Captured(
        [&]
        {
            outcome = script.Run("string test(qo_fluid@)", [&](AngelScript::asIScriptContext* context)
                                 { context->SetArgObject(0, fluid.get()); });
        });
    // An empty outcome is what the test takes as a clean run.
    ASSERT_EQ(outcome, "");
    EXPECT_EQ(script.ReturnedString(), "0 50 50");
    // The vector added at whole coordinates 4, 5 with strength 1 is still exactly in that cell
    // after the half-second update.
    EXPECT_EQ(fluid->VelocityX(4, 5), -2.0f);
    EXPECT_EQ(fluid->VelocityY(4, 5), -1.0f);
}
} // namespace
