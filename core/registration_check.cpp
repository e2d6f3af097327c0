/*
 * In a checked build a negative result is logged with its label and aborts the process; other
 * builds discard both arguments.
 */
#include "core/registration_check.h"

#include "core/debug_stream.h"

#include <cstdlib>

void CheckRegistration(int result, const char* what)
{
#ifdef RAVELWICK_CHECK_REGISTRATION
    if (result < 0)
    {
        debugStream << "Script registration failed (" << result << "): " << what << "\n";
        std::abort();
    }
#else
    (void)result;
    (void)what;
#endif
}
