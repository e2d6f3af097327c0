// The suite's own environment: every test runs with its user, config and runtime folders inside the build
// tree and without a sound card, whatever the developer's session has. A test that saw only part of this
// would write into the real user folders or open the real audio device.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

TEST(TestEnvironment, EveryTestGetsTheWholeSandbox)
{
    const struct
    {
        const char* name;
        const char* holds;
    } cases[] = {
        {"ALSOFT_DRIVERS", "null"},
        {"SDL_AUDIODRIVER", "dummy"},
        {"LSAN_OPTIONS", "lsan.supp"},
        {"XDG_DATA_HOME", "test-home/data"},
        {"XDG_CONFIG_HOME", "test-home/config"},
        {"XDG_RUNTIME_DIR", "test-home/run"},
    };
    for (const auto& c : cases)
    {
        const char* value = std::getenv(c.name);
        ASSERT_NE(value, nullptr) << c.name;
        EXPECT_NE(std::string(value).find(c.holds), std::string::npos) << c.name << "=" << value;
    }
}
