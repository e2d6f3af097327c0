#pragma once

#include <array>
#include <atomic>
#include <cstdint>

namespace platform
{
// Which keys and mouse buttons are down, indexed by virtual-key code. Filled by the message pump on the
// main thread, read from any thread; a stale read by one event is harmless, so accesses are relaxed.
class KeyTable
{
public:
    bool IsDown(int virtualKey) const;
    // The asynchronous key state: true while the key is down, and also once after it went down since the
    // previous read even if it is up again, so a tap shorter than a frame is still seen. Clears that
    // pressed mark; only the input update reads this way.
    bool ReadAsyncState(int virtualKey);
    // Records a key or button going down or up. A left/right modifier also sets its generic code,
    // which stays down while either side is.
    void Set(int virtualKey, bool down);
    // Everything up: focus went elsewhere, so releases would never arrive.
    void Clear();

private:
    static constexpr uint8_t kDown = 1;
    static constexpr uint8_t kPressedSinceRead = 2;
    void Store(int virtualKey, bool down);

    std::array<std::atomic<uint8_t>, 256> keys_{};
};

// The main window's table.
KeyTable& Keys();
} // namespace platform
