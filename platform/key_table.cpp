#include "platform/key_table.h"

#include "platform/key_map.h"
#include "platform/virtual_keys.h"

namespace platform
{
bool KeyTable::IsDown(int virtualKey) const
{
    if (virtualKey <= 0 || virtualKey > 255)
        return false;
    return down_[static_cast<size_t>(virtualKey)].load(std::memory_order_relaxed) != 0;
}

void KeyTable::Set(int virtualKey, bool down)
{
    if (virtualKey <= 0 || virtualKey > 255)
        return;
    down_[static_cast<size_t>(virtualKey)].store(down ? 1 : 0, std::memory_order_relaxed);
    int generic = GenericModifierOf(virtualKey);
    if (generic == 0)
        return;
    int left = generic == vk::Shift ? vk::LeftShift : generic == vk::Control ? vk::LeftControl : vk::LeftMenu;
    bool either = IsDown(left) || IsDown(left + 1);
    down_[static_cast<size_t>(generic)].store(either ? 1 : 0, std::memory_order_relaxed);
}

void KeyTable::Clear()
{
    for (auto& key : down_)
        key.store(0, std::memory_order_relaxed);
}

KeyTable& Keys()
{
    static KeyTable table;
    return table;
}
} // namespace platform
