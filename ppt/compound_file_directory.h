#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "files/read_only_file.h"

// Our own reading of a compound file's header, allocation tables and
// directory, made before the platform's reader (libgsf or ole32) is asked
// for a stream. The platforms' readers differ in what they let through:
// either would count a deck the other refuses, or give another reason. What
// the counters rely on is checked here, the same way everywhere, so that a
// file is refused, or read, alike on every platform.
class CompoundFileDirectory
{
public:
    // Reads the header, the sector and short-sector allocation tables and
    // the whole directory tree of `file`. False when any of them does not
    // hold together: a field out of its range, a chain that leaves the file
    // or loops, a directory tree that names an entry twice or none.
    bool Read(const ReadOnlyFile& file);

    enum class Lookup
    {
        Found,   // a top-level stream whose data all lies in the file
        Missing, // no top-level stream of that name
        Damaged, // the stream's data does not lie where its chain says
    };

    // Looks up the top-level stream `name` (compared as the format compares
    // names: case-insensitively), and checks that the chain of sectors
    // holding it covers its declared size inside the file. On Found, gives
    // the name as stored and the declared size.
    Lookup FindStream(const std::wstring& name, std::wstring& storedName,
                      std::uint64_t& size) const;

private:
    struct Entry
    {
        std::wstring name;
        std::uint8_t type = 0;
        std::uint32_t left = 0, right = 0, child = 0;
        std::uint32_t start = 0;
        std::uint64_t size = 0;
        bool nameWellFormed = false;
    };

    bool ReadAllocationTable(const ReadOnlyFile& file, const unsigned char* header);
    bool ReadDirectory(const ReadOnlyFile& file, std::uint32_t first);
    bool CheckTree();
    // The sectors of the whole chain from `start` in `table`: false when it
    // names a sector past `count`, loops, ends other than with the end mark
    // or holds fewer than `needed` sectors.
    static bool Chain(const std::vector<std::uint32_t>& table, std::uint32_t start,
                      std::uint64_t count, std::uint64_t needed, std::vector<std::uint32_t>& out);
    // Whether the first `size` bytes of the data that `chain` holds all lie
    // in the file.
    bool DataInFile(const std::vector<std::uint32_t>& chain, std::uint64_t size) const;
    static bool TableHoldsTogether(const std::vector<std::uint32_t>& table);
    bool ReadSector(const ReadOnlyFile& file, std::uint32_t sector,
                    std::vector<unsigned char>& bytes) const;

    std::uint64_t m_fileLength = 0;
    std::uint32_t m_sectorSize = 0;
    std::uint64_t m_sectors = 0;     // whole sectors inside the file
    std::uint64_t m_dataSectors = 0; // the same and a last one cut short
    std::vector<std::uint32_t> m_fat;
    std::vector<std::uint32_t> m_miniFat;
    std::vector<Entry> m_entries;
    std::vector<std::uint32_t> m_topLevel; // the root's children
    // The length of the short-sector stream, the root entry's data.
    std::uint64_t m_miniStreamSize = 0;
};
