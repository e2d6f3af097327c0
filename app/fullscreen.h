#pragma once

#include "core/app_flags.h"

// Applies the full-screen state the scripts want: borderless over the display while the window is in
// front and no debugger is attached, the saved window otherwise.
void UpdateFullscreenWindow(AppFlags& flags);
