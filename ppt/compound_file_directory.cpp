// The header, allocation tables and directory of a compound file, checked by
// our own reading of the format.
#include "ppt/compound_file_directory.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kNoEntry = 0xFFFFFFFF;
constexpr std::uint32_t kFreeSector = 0xFFFFFFFF;
constexpr std::uint32_t kFirstMark = 0xFFFFFFFC;
constexpr std::uint32_t kHeaderFatEntries = 109;
constexpr std::uint32_t kEntrySize = 128;
constexpr std::uint32_t kMiniSectorSize = 64;
constexpr std::uint64_t kMiniStreamCutoff = 4096;

constexpr unsigned char kSignature[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

enum EntryType : std::uint8_t
{
    kUnused = 0,
    kStorage = 1,
    kStream = 2,
    kRoot = 5,
};

std::uint16_t U16(const unsigned char* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t U32(const unsigned char* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::uint64_t CeilDiv(std::uint64_t value, std::uint64_t by)
{
    return value / by + (value % by != 0 ? 1 : 0);
}

wchar_t FoldCase(wchar_t c)
{
    return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c;
}

bool SameName(const std::wstring& a, const std::wstring& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (FoldCase(a[i]) != FoldCase(b[i]))
            return false;
    return true;
}
} // namespace

bool CompoundFileDirectory::Chain(const std::vector<std::uint32_t>& table, std::uint32_t start,
                                  std::uint64_t count, std::uint64_t needed,
                                  std::vector<std::uint32_t>& out)
{
    // The whole chain, to its end mark: a chain that stops at anything else,
    // names a sector past `count` or comes back to one it passed is broken,
    // however many of its sectors are in use.
    out.clear();
    if (needed == 0 && start == kEndOfChain)
        return true;
    std::vector<bool> seen(table.size(), false);
    std::uint32_t sector = start;
    while (sector != kEndOfChain)
    {
        if (sector >= count || sector >= table.size() || seen[sector])
            return false;
        seen[sector] = true;
        out.push_back(sector);
        sector = table[sector];
    }
    return out.size() >= needed;
}

bool CompoundFileDirectory::TableHoldsTogether(const std::vector<std::uint32_t>& table)
{
    // Every entry names a sector of the table or is one of the marks (end of
    // chain, free, or a sector of the tables themselves).
    for (std::uint32_t next : table)
        if (next >= table.size() && next < kFirstMark)
            return false;
    return true;
}

bool CompoundFileDirectory::ReadSector(const ReadOnlyFile& file, std::uint32_t sector,
                                       std::vector<unsigned char>& bytes) const
{
    bytes.resize(m_sectorSize);
    const std::int64_t offset = (static_cast<std::int64_t>(sector) + 1) * m_sectorSize;
    return file.ReadAt(bytes.data(), bytes.size(), offset) ==
           static_cast<std::int64_t>(bytes.size());
}

bool CompoundFileDirectory::DataInFile(const std::vector<std::uint32_t>& chain,
                                       std::uint64_t size) const
{
    // Each sector holds a whole sector's worth of the data but the last,
    // which holds what is left; all of that lies in the file.
    for (std::size_t i = 0; i < chain.size() && i * std::uint64_t{m_sectorSize} < size; ++i)
    {
        const std::uint64_t bytes = std::min<std::uint64_t>(m_sectorSize, size - i * m_sectorSize);
        if ((std::uint64_t{chain[i]} + 1) * m_sectorSize + bytes > m_fileLength)
            return false;
    }
    return true;
}

bool CompoundFileDirectory::Read(const ReadOnlyFile& file)
{
    unsigned char header[512];
    const std::int64_t fileLength = file.Length();
    if (fileLength < static_cast<std::int64_t>(sizeof header) ||
        file.ReadAt(header, sizeof header, 0) != static_cast<std::int64_t>(sizeof header) ||
        std::memcmp(header, kSignature, sizeof kSignature) != 0)
        return false;

    // Version 3 has sectors of 512 bytes, version 4 of 4096; short sectors
    // are 64 bytes and streams under 4096 bytes live in them.
    const std::uint16_t major = U16(header + 0x1A);
    const std::uint16_t shift = U16(header + 0x1E);
    if (U16(header + 0x1C) != 0xFFFE ||
        !((major == 3 && shift == 9) || (major == 4 && shift == 12)) || U16(header + 0x20) != 6 ||
        U32(header + 0x38) != kMiniStreamCutoff)
        return false;
    m_sectorSize = std::uint32_t{1} << shift;
    const std::uint64_t length = static_cast<std::uint64_t>(fileLength);
    m_fileLength = length;
    // The tables and the directory lie in whole sectors. Stream data may end
    // in a last sector that the file cuts short after that data (some
    // writers leave the rest of it out): the readers read a stream's
    // sectors only as far as its size.
    m_sectors = length > m_sectorSize ? (length - m_sectorSize) / m_sectorSize : 0;
    m_dataSectors = length > m_sectorSize ? CeilDiv(length - m_sectorSize, m_sectorSize) : 0;

    if (!ReadAllocationTable(file, header) || !ReadDirectory(file, U32(header + 0x30)))
        return false;

    // The short-sector stream is the root entry's data, in sectors.
    const Entry& root = m_entries[0];
    m_miniStreamSize = root.size;
    if (m_miniStreamSize > 0)
    {
        const std::uint64_t needed = CeilDiv(m_miniStreamSize, m_sectorSize);
        std::vector<std::uint32_t> chain;
        if (!Chain(m_fat, root.start, m_dataSectors, needed, chain) ||
            !DataInFile(chain, m_miniStreamSize))
            return false;
    }

    // The short-sector allocation table, in sectors of its own chain.
    const std::uint32_t miniFatSectors = U32(header + 0x40);
    if (miniFatSectors > m_sectors)
        return false;
    if (miniFatSectors > 0)
    {
        std::vector<std::uint32_t> chain;
        if (!Chain(m_fat, U32(header + 0x3C), m_sectors, miniFatSectors, chain) ||
            chain.size() != miniFatSectors)
            return false;
        std::vector<unsigned char> bytes;
        for (std::uint32_t sector : chain)
        {
            if (!ReadSector(file, sector, bytes))
                return false;
            for (std::size_t at = 0; at + 4 <= bytes.size(); at += 4)
                m_miniFat.push_back(U32(bytes.data() + at));
        }
    }
    // The short-sector table is read only along the chains that are
    // followed (an unused entry may hold anything, and readers let it).
    return TableHoldsTogether(m_fat) && CheckTree();
}

bool CompoundFileDirectory::ReadAllocationTable(const ReadOnlyFile& file,
                                                const unsigned char* header)
{
    // The sectors of the table: the first 109 are named in the header, the
    // rest in a chain of sectors that each end with the next one's number.
    const std::uint32_t fatSectors = U32(header + 0x2C);
    if (fatSectors == 0 || fatSectors > m_sectors)
        return false;
    std::vector<std::uint32_t> fatChain;
    for (std::uint32_t i = 0; i < kHeaderFatEntries && fatChain.size() < fatSectors; ++i)
        fatChain.push_back(U32(header + 0x4C + 4 * i));
    std::uint32_t next = U32(header + 0x44);
    // The header counts exactly the extension sectors that the table needs.
    const std::uint32_t extensionSectors = U32(header + 0x48);
    const std::uint64_t perExtension = m_sectorSize / 4 - 1;
    if (extensionSectors != (fatSectors <= kHeaderFatEntries
                                 ? 0
                                 : CeilDiv(fatSectors - kHeaderFatEntries, perExtension)))
        return false;
    std::vector<unsigned char> bytes;
    for (std::uint32_t i = 0; i < extensionSectors && fatChain.size() < fatSectors; ++i)
    {
        if (next >= m_sectors || !ReadSector(file, next, bytes))
            return false;
        const std::size_t perSector = m_sectorSize / 4 - 1;
        for (std::size_t k = 0; k < perSector && fatChain.size() < fatSectors; ++k)
            fatChain.push_back(U32(bytes.data() + 4 * k));
        next = U32(bytes.data() + 4 * perSector);
    }
    if (fatChain.size() != fatSectors)
        return false;

    // Some writers count more sectors of the table than they list, and
    // list the rest as free: those hold free entries. A free one before a
    // listed one is refused (readers differ on what follows it).
    m_fat.reserve(static_cast<std::size_t>(fatSectors) * (m_sectorSize / 4));
    bool unlisted = false;
    for (std::uint32_t sector : fatChain)
    {
        unlisted = unlisted || sector == kFreeSector;
        if (unlisted)
        {
            if (sector != kFreeSector)
                return false;
            m_fat.insert(m_fat.end(), m_sectorSize / 4, kFreeSector);
            continue;
        }
        if (sector >= m_sectors || !ReadSector(file, sector, bytes))
            return false;
        for (std::size_t at = 0; at + 4 <= bytes.size(); at += 4)
            m_fat.push_back(U32(bytes.data() + at));
    }
    return true;
}

bool CompoundFileDirectory::ReadDirectory(const ReadOnlyFile& file, std::uint32_t first)
{
    std::vector<std::uint32_t> chain;
    if (!Chain(m_fat, first, m_sectors, 0, chain) || chain.empty())
        return false;
    std::vector<unsigned char> bytes;
    for (std::uint32_t sector : chain)
    {
        if (!ReadSector(file, sector, bytes))
            return false;
        for (std::size_t at = 0; at + kEntrySize <= bytes.size(); at += kEntrySize)
        {
            const unsigned char* raw = bytes.data() + at;
            Entry entry;
            entry.type = raw[0x42];
            if (entry.type != kUnused)
            {
                // The name's length in bytes, its terminating zero included.
                // Readers that go by the terminator and readers that go by
                // the length must see the same name; an entry whose name
                // they would not is refused where it is reached (an entry
                // no reader reaches may hold anything).
                const std::uint16_t nameBytes = U16(raw + 0x40);
                entry.nameWellFormed = nameBytes >= 2 && nameBytes <= 64 && nameBytes % 2 == 0;
                const std::size_t chars = entry.nameWellFormed ? nameBytes / 2u - 1 : 0;
                for (std::size_t c = 0; c < chars && entry.nameWellFormed; ++c)
                {
                    const std::uint16_t unit = U16(raw + 2 * c);
                    entry.nameWellFormed = unit != 0;
                    entry.name += static_cast<wchar_t>(unit);
                }
                if (entry.nameWellFormed && U16(raw + 2 * chars) != 0)
                    entry.nameWellFormed = false;
                entry.left = U32(raw + 0x44);
                entry.right = U32(raw + 0x48);
                entry.child = U32(raw + 0x4C);
                entry.start = U32(raw + 0x74);
                // Version 3 files may leave garbage in the size's high half.
                entry.size =
                    m_sectorSize == 512
                        ? U32(raw + 0x78)
                        : (static_cast<std::uint64_t>(U32(raw + 0x7C)) << 32) | U32(raw + 0x78);
            }
            m_entries.push_back(std::move(entry));
        }
    }
    return !m_entries.empty() && m_entries[0].type == kRoot;
}

bool CompoundFileDirectory::CheckTree()
{
    // Every entry reachable from the root is reached once: through a
    // sibling link or a storage's child link, never twice, never one that is
    // unused or a second root.
    std::vector<bool> seen(m_entries.size(), false);
    seen[0] = true;
    struct Visit
    {
        std::uint32_t id;
        bool topLevel;
    };
    std::vector<Visit> pending{{m_entries[0].child, true}};
    m_topLevel.clear();
    while (!pending.empty())
    {
        const Visit visit = pending.back();
        pending.pop_back();
        if (visit.id == kNoEntry)
            continue;
        if (visit.id >= m_entries.size() || seen[visit.id])
            return false;
        seen[visit.id] = true;
        const Entry& entry = m_entries[visit.id];
        // The root's name is never looked up, and some writers leave it
        // without its terminator ("R", two bytes long): only the names
        // below it must read alike.
        if ((entry.type != kStorage && entry.type != kStream) || !entry.nameWellFormed)
            return false;
        // No stream, wanted or not, is longer than the file that holds it.
        if (entry.type == kStream && entry.size > m_fileLength)
            return false;
        if (visit.topLevel)
            m_topLevel.push_back(visit.id);
        pending.push_back({entry.left, visit.topLevel});
        pending.push_back({entry.right, visit.topLevel});
        if (entry.type == kStorage)
            pending.push_back({entry.child, false});
    }
    return true;
}

CompoundFileDirectory::Lookup CompoundFileDirectory::FindStream(const std::wstring& name,
                                                                std::wstring& storedName,
                                                                std::uint64_t& size) const
{
    const Entry* found = nullptr;
    for (std::uint32_t id : m_topLevel)
    {
        const Entry& entry = m_entries[id];
        if (!SameName(entry.name, name))
            continue;
        if (found != nullptr)
            return Lookup::Damaged; // two entries of one name: which is meant?
        found = &entry;
    }
    if (found == nullptr || found->type != kStream)
        return Lookup::Missing;

    // The chain covers the declared size, and each of its sectors lies
    // whole in the file (whole sectors only count) or, for a short stream,
    // in the short-sector stream.
    std::vector<std::uint32_t> chain;
    if (found->size > 0 && found->size < kMiniStreamCutoff)
    {
        if (!Chain(m_miniFat, found->start, m_miniFat.size(), CeilDiv(found->size, kMiniSectorSize),
                   chain))
            return Lookup::Damaged;
        for (std::uint32_t sector : chain)
            if ((std::uint64_t{sector} + 1) * kMiniSectorSize > m_miniStreamSize)
                return Lookup::Damaged;
    }
    else if (found->size >= kMiniStreamCutoff)
    {
        if (!Chain(m_fat, found->start, m_dataSectors, CeilDiv(found->size, m_sectorSize), chain) ||
            !DataInFile(chain, found->size))
            return Lookup::Damaged;
    }
    storedName = found->name;
    size = found->size;
    return Lookup::Found;
}
