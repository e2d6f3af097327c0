#pragma once

#include <atomic>

// The part of the application record that scripts (logic thread) write and the main loop reads.
// Lives in core so the script host can reach it without knowing the application object.
struct AppFlags
{
    std::atomic<float> timeStep{0.0f};
    std::atomic<bool> quit{false};
    std::atomic<bool> fullscreenWanted{true};
};
