#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "scan/format_count.h"

// The parts of a ZIP package (an Office Open XML or OpenDocument file), read
// through minizip over a file read at random places. Built for files that
// may be hostile: a package of more than kMaxEntries parts, a part named
// twice, an encrypted part, a part that inflates past kMaxPartBytes or
// parts that inflate past kMaxPackageBytes in all are refused with a
// reason, so that no file costs more than a bounded time and memory.
class ZipPackage
{
public:
    static constexpr std::uint64_t kMaxEntries = 65536;
    static constexpr std::uint64_t kMaxPartBytes = std::uint64_t{32} << 20;
    static constexpr std::uint64_t kMaxPackageBytes = std::uint64_t{64} << 20;

    ZipPackage();
    ~ZipPackage();
    ZipPackage(const ZipPackage&) = delete;
    ZipPackage& operator=(const ZipPackage&) = delete;

    // Opens the package in `file` and lists its parts. False with `reason`
    // (and `readError`, when the file itself could not be read) when it is
    // not a ZIP package that can be read.
    bool Open(const RandomAccess& file, std::string& reason, int& readError);

    bool Has(const std::string& name) const { return m_parts.count(name) != 0; }

    // Takes each piece of the part `name` as it inflates, up to `limit`
    // bytes of it; `take` returns false to stop early, which is no failure.
    // False with `reason` when the part is missing, encrypted, damaged or
    // larger than the limit or the package's budget.
    // Pieces are of at most `piece` bytes: a reader that needs only a
    // part's start inflates little more.
    template <typename Take>
    bool Read(const std::string& name, std::string& reason, Take take,
              std::uint64_t limit = kMaxPartBytes, std::size_t piece = kPieceBytes)
    {
        return ReadPieces(
            name, reason,
            [](void* context, const char* data, std::size_t size)
            { return (*static_cast<Take*>(context))(data, size); },
            &take, limit, piece);
    }

    static constexpr std::size_t kPieceBytes = 64 * 1024;

    // The system's error code of a failed read of the file, else 0.
    int ReadError() const;

    // The file as minizip reads it.
    struct Source;

private:
    using PieceFn = bool (*)(void* context, const char* data, std::size_t size);
    bool ReadPieces(const std::string& name, std::string& reason, PieceFn take, void* context,
                    std::uint64_t limit, std::size_t piece);

    struct Position
    {
        std::uint64_t directoryOffset;
        std::uint64_t entryIndex;
    };
    std::unique_ptr<Source> m_source;
    void* m_zip = nullptr;
    std::unordered_map<std::string, Position> m_parts;
    std::uint64_t m_inflated = 0;
};

// `target` of a relationship as a part name: relative to the folder of the
// part `source` ("" for the package), or from the package's root when it
// starts with '/'; "." and ".." resolved. Empty when it leaves the package.
std::string ResolvePartName(const std::string& source, const std::string& target);
