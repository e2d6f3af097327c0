#pragma once

#include <string_view>

// Whether a name that came from a script or the network may be used as one file name inside a folder:
// not empty, no "/" or "\\", no "..", no NUL or other control byte, and not starting with ".".
bool IsSafeFileName(std::string_view name);
