/*
 * Keeps a 256-entry table of atomic key bits, each with a down bit and a pressed-since-read bit.
 * Set and Clear write the table; IsDown and ReadAsyncState read it. Codes outside 1..255 are
 * ignored by every method that takes a code.
 */
#include "platform/key_table.h"

#include "platform/key_map.h"
#include "platform/virtual_keys.h"

namespace platform
{
bool KeyTable::IsDown(int virtualKey) const
{
    if (virtualKey <= 0 || virtualKey > 255)
        return false;
    return (keys_[static_cast<size_t>(virtualKey)].load(std::memory_order_relaxed) & kDown) != 0;
}

bool KeyTable::ReadAsyncState(int virtualKey)
{
    if (virtualKey <= 0 || virtualKey > 255)
        return false;
    // fetch_and returns the bits from before the clear. A key tapped and released since the last
    // read still reports true once, and a held key keeps its down bit and stays true.
    const uint8_t bits = keys_[static_cast<size_t>(virtualKey)].fetch_and(uint8_t(~kPressedSinceRead),
                                                                          std::memory_order_relaxed);
    return bits != 0;
}

void KeyTable::Store(int virtualKey, bool down)
{
    std::atomic<uint8_t>& key = keys_[static_cast<size_t>(virtualKey)];
    if (down)
        key.fetch_or(kDown | kPressedSinceRead, std::memory_order_relaxed);
    else
        key.fetch_and(uint8_t(~kDown), std::memory_order_relaxed);
}

void KeyTable::Set(int virtualKey, bool down)
{
    if (virtualKey <= 0 || virtualKey > 255)
        return;
    int generic = GenericModifierOf(virtualKey);
    // A repeat of a held key is no new press; the generic code only goes down when neither side was.
    const bool genericWasDown = generic != 0 && IsDown(generic);
    // Skipping the store for a repeat keeps kPressedSinceRead from being set again while the key
    // is held.
    if (!(down && IsDown(virtualKey)))
        Store(virtualKey, down);
    if (generic == 0)
        return;
    // Relies on each right-side code being the left one plus one. For example, releasing right
    // Shift while left Shift is held keeps Shift down.
    int left = generic == vk::Shift ? vk::LeftShift : generic == vk::Control ? vk::LeftControl : vk::LeftMenu;
    bool either = IsDown(left) || IsDown(left + 1);
    if (either != genericWasDown)
        Store(generic, either);
}

void KeyTable::Clear()
{
    for (auto& key : keys_)
        key.store(0, std::memory_order_relaxed);
}

KeyTable& Keys()
{
    static KeyTable table;
    return table;
}
} // namespace platform
