/*
 * Checks that ServiceHostUrl takes the service host from the environment only when the value is an
 * http or https URL with a host and a trailing slash, and no space or query. Otherwise it falls
 * back to the default. A refusal is logged only for a value that is set, not empty, and rejected.
 * The tracking and backend addresses are the chosen host with a suffix added.
 */
#include "script/service_urls.h"

#include "tests/support/scoped_env.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{
TEST(ServiceUrls, TheEnvironmentNamesTheServiceHostWhenItIsAServiceUrl)
{
    struct Case
    {
        const char* value; // null: unset
        std::string host;
        bool refused;
    } cases[] = {
        {nullptr, kDefaultServiceUrl, false},
        {"", kDefaultServiceUrl, false},
        {"http://127.0.0.1:9000/", "http://127.0.0.1:9000/", false},
        {"https://games.example.org/ravelwick/", "https://games.example.org/ravelwick/", false},
        {"http://127.0.0.1:9000", kDefaultServiceUrl, true},
        {"ftp://127.0.0.1/", kDefaultServiceUrl, true},
        {"http:///", kDefaultServiceUrl, true},
        {"http://host/a b/", kDefaultServiceUrl, true},
        {"http://host/?q=/", kDefaultServiceUrl, true},
    };
    for (const Case& c : cases)
    {
        // ScopedEnv sets, or with null unsets, the variable for one case only.
        ScopedEnv service(kServiceUrlVariable, c.value);
        testing::internal::CaptureStderr();
        EXPECT_EQ(ServiceHostUrl(), c.host) << (c.value ? c.value : "unset");
        // The derived addresses follow whichever host was chosen, including the default.
        EXPECT_EQ(TrackingBaseUrl(), c.host + "tracking/");
        EXPECT_EQ(ServiceBackendAddress(), c.host + "backend");
        const std::string log = testing::internal::GetCapturedStderr();
        // Unset and empty values fall back to the default silently, so they expect no refusal in
        // the log.
        EXPECT_EQ(log.find("RAVELWICK_SERVICE_URL is not an http or https URL") != std::string::npos,
                  c.refused)
            << (c.value ? c.value : "unset");
    }
}
} // namespace
