#pragma once

#include <string>

// Checks what a script registration call returned. Test builds (RAVELWICK_CHECK_REGISTRATION) log and
// abort on a failure, so a rejected declaration cannot hide until the scripts' build.
void CheckRegistration(int result, const char* what);

inline void CheckRegistration(int result, const std::string& what)
{
    CheckRegistration(result, what.c_str());
}
