#pragma once

#include <string_view>

// Whether a name that came from a script or the network may be used as one file name inside a folder:
// not empty, no "/" or "\\", no NUL or other control byte, and not starting with "." (which refuses "."
// and ".." themselves). Dots inside a name ("wow...level") are fine.
bool IsSafeFileName(std::string_view name);

// Whether a relative path of such names joined by "/" stays inside the folder it is put under: not
// empty, no leading "/", and every name between slashes safe. Empty names (doubled or trailing slashes)
// are harmless and allowed.
bool IsSafeRelativePath(std::string_view path);
