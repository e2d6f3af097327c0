#pragma once

#include <string>

namespace platform
{
// Tells the user about a failure: always on stderr, and in a modal box when a display is there to show
// it (the box waits for OK). RAVELWICK_NO_MESSAGE_BOXES=1 keeps it to stderr, for unattended runs.
void ShowMessageBox(const std::string& text, const std::string& caption);
} // namespace platform
