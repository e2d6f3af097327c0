#pragma once

// Creates and shows the main window "Ravelwick" (class "ZembroEngine") with a 1200 x 800 client area.
// A failure shows its message box and leaves the program without a window.
bool CreateMainWindow();
