#include "count/counted_identities.h"

#include <utility>

namespace
{
std::size_t Mix(std::uint64_t node, std::uint32_t device)
{
    // Node numbers are often dense: spread them over the table.
    std::uint64_t h = node * 0x9E3779B97F4A7C15ull ^ (std::uint64_t{device} << 32);
    h ^= h >> 29;
    return static_cast<std::size_t>(h);
}
} // namespace

std::uint32_t CountedIdentities::DeviceIndex(std::uint64_t device)
{
    // A count goes over a handful of file systems at most.
    for (std::size_t i = 0; i < m_devices.size(); ++i)
    {
        if (m_devices[i] == device)
            return static_cast<std::uint32_t>(i + 1);
    }
    m_devices.push_back(device);
    return static_cast<std::uint32_t>(m_devices.size());
}

CountedIdentities::Slot& CountedIdentities::Find(std::uint64_t node, std::uint32_t device)
{
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t i = Mix(node, device) & mask;; i = (i + 1) & mask)
    {
        Slot& slot = m_slots[i];
        if (slot.device == 0 || (slot.node == node && slot.device == device))
            return slot;
    }
}

void CountedIdentities::Grow()
{
    std::vector<Slot> old = std::move(m_slots);
    m_slots.assign(old.empty() ? 1024 : old.size() * 2, Slot{});
    for (const Slot& slot : old)
    {
        if (slot.device != 0)
            Find(slot.node, slot.device) = slot;
    }
}

bool CountedIdentities::Take(const FolderIdentity& file, std::uint32_t place)
{
    // At most three quarters full, so that a probe stays short.
    if ((m_used + 1) * 4 > m_slots.size() * 3)
        Grow();
    const std::uint32_t device = DeviceIndex(file.first);
    Slot& slot = Find(file.second, device);
    if (slot.device != 0)
        return slot.place == place;
    slot.node = file.second;
    slot.device = device;
    slot.place = place;
    ++m_used;
    return true;
}
