#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "count/folder_listing.h"

// The files a count of several paths has counted, by identity, each with the
// path (its place among them) it was counted for: a file counted for one
// path is not counted again for a later one, while one path's own count is
// the same as when it is counted alone. Kept small, as a list of ten million
// names may go through it: 16 bytes a file in an open-addressed table, the
// device numbers apart.
class CountedIdentities
{
public:
    // True when `file` is to be counted for the path at `place`: it was not
    // counted yet, or was for this same path. Remembers it.
    bool Take(const FolderIdentity& file, std::uint32_t place);

    std::size_t Size() const { return m_used; }

private:
    struct Slot
    {
        std::uint64_t node = 0;
        std::uint32_t device = 0; // 1 + the index in m_devices; 0: free
        std::uint32_t place = 0;
    };
    static_assert(sizeof(Slot) == 16, "a slot is as small as it can be");

    std::uint32_t DeviceIndex(std::uint64_t device);
    void Grow();
    Slot& Find(std::uint64_t node, std::uint32_t device);

    std::vector<std::uint64_t> m_devices;
    std::vector<Slot> m_slots;
    std::size_t m_used = 0;
};
