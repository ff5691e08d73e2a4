/*
 * Lists and inflates the parts of a ZIP file through minizip, whose file functions are pointed at
 * a Source, a windowed reader over the caller's RandomAccess. Open must come first: it screens the
 * first bytes, opens the archive and walks the directory into m_parts. ReadPieces then jumps to a
 * part's recorded entry and hands its inflated pieces to the caller, one part at a time, since
 * minizip keeps a single current entry. The Source's error tells a file that cannot be read from
 * one that is damaged. ResolvePartName turns relationship targets into names in the form that
 * m_parts is searched by.
 */
#include "office/zip_package.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <unzip.h>

// minizip reads a header a byte at a time through its file functions, so
// the file is read through a window of its own, kWindow bytes at a time.
struct ZipPackage::Source
{
    static constexpr std::size_t kWindow = 64 * 1024;
    static constexpr std::size_t kLeast = 4 * 1024;
    static constexpr std::size_t kRunBytes = 64;

    RandomAccess file;
    // The place in the file of the next read, moved by Read and SeekFn; it may lie outside the
    // window.
    std::uint64_t position = 0;
    std::vector<unsigned char> window = std::vector<unsigned char>(kWindow);
    // The window holds the file's bytes from windowStart up to, not including, windowStart +
    // windowSize; a size of 0 means that it holds none.
    std::uint64_t windowStart = 0;
    std::size_t windowSize = 0;
    int error = 0;

    // Loops until `size` bytes are copied, from the window where it covers `position` and
    // otherwise by a new read. A count below `size` means the file's end or a failed read, which
    // `error` tells apart.
    unsigned long Read(void* into, unsigned long size)
    {
        auto* out = static_cast<unsigned char*>(into);
        unsigned long done = 0;
        while (done < size)
        {
            if (position >= windowStart && position < windowStart + windowSize)
            {
                const std::size_t at = static_cast<std::size_t>(position - windowStart);
                std::size_t take = windowSize - at;
                if (take > size - done)
                    take = size - done;
                std::memcpy(out + done, window.data() + at, take);
                done += static_cast<unsigned long>(take);
                position += take;
                continue;
            }
            if (position >= file.length)
                break;
            // Large reads skip the window.
            if (size - done >= kWindow)
            {
                const std::int64_t got =
                    file.read(file.context, out + done, size - done, position, error);
                if (got <= 0)
                    break;
                // The callback may give less than was asked; the loop then goes on from the new
                // position.
                done += static_cast<unsigned long>(got);
                position += static_cast<std::uint64_t>(got);
                continue;
            }
            // A run of small reads where the last window ended (the
            // directory, a header a byte at a time) gets a whole window;
            // anything else (a part's header and data, elsewhere in the
            // file) only what it asks for, a few KiB at least: a deck's
            // slides each cost a read of their own.
            const bool onward = position == windowStart + windowSize;
            const std::size_t rest = size - done;
            // At the window's end a 4-byte read fetches 64 KiB; elsewhere a 30-byte read fetches 4
            // KiB and a 10,000-byte one just that. `rest` is below kWindow here, so the result
            // fits the buffer.
            const std::size_t want =
                onward && rest < kRunBytes ? kWindow : std::min(kWindow, std::max(kLeast, rest));
            const std::int64_t got = file.read(file.context, window.data(), want, position, error);
            windowStart = position;
            // A failed read leaves the window empty, so whatever the buffer then holds is not
            // served as file data.
            windowSize = got > 0 ? static_cast<std::size_t>(got) : 0;
            if (got <= 0)
                break;
        }
        return done;
    }
};

namespace
{
using Source = ZipPackage::Source;

voidpf OpenFn(voidpf opaque, const void*, int)
{
    // The opaque pointer is the Source itself; returned here, it becomes the `stream` of the other
    // functions.
    return opaque;
}

uLong ReadFn(voidpf, voidpf stream, void* into, uLong size)
{
    return static_cast<Source*>(stream)->Read(into, size);
}

uLong WriteFn(voidpf, voidpf, const void*, uLong)
{
    return 0;
}

ZPOS64_T TellFn(voidpf, voidpf stream)
{
    return static_cast<Source*>(stream)->position;
}

long SeekFn(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    auto* source = static_cast<Source*>(stream);
    std::uint64_t base = 0;
    switch (origin)
    {
    case ZLIB_FILEFUNC_SEEK_SET:
        base = 0;
        break;
    case ZLIB_FILEFUNC_SEEK_CUR:
        base = source->position;
        break;
    case ZLIB_FILEFUNC_SEEK_END:
        base = source->file.length;
        break;
    default:
        return -1;
    }
    // A place past the file's end reads nothing; one past 2^64 is refused.
    if (base + offset < base)
        return -1;
    // Only the position moves: the window stays, so a seek back into it costs no read.
    source->position = base + offset;
    return 0;
}

int CloseFn(voidpf, voidpf)
{
    // The Source belongs to the ZipPackage and outlives minizip's handle, so there is nothing to
    // release.
    return 0;
}

int ErrorFn(voidpf, voidpf stream)
{
    return static_cast<Source*>(stream)->error;
}

// The first bytes of a compound file: how an Office file protected by a
// password comes, its package encrypted inside one.
constexpr unsigned char kCompoundFile[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
} // namespace

ZipPackage::ZipPackage() = default;

ZipPackage::~ZipPackage()
{
    // Closed here, in the destructor's body, because m_source is destroyed only afterwards and
    // minizip's functions still point at it.
    if (m_zip != nullptr)
        unzClose(m_zip);
}

int ZipPackage::ReadError() const
{
    return m_source ? m_source->error : 0;
}

bool ZipPackage::Open(const RandomAccess& file, std::string& reason, int& readError)
{
    m_source = std::make_unique<Source>();
    m_source->file = file;
    unsigned char start[8] = {};
    // This first small read fills a whole window. A file shorter than eight bytes skips the
    // comparison and is left for minizip to refuse.
    if (m_source->Read(start, sizeof start) == sizeof start &&
        std::memcmp(start, kCompoundFile, sizeof start) == 0)
    {
        reason = "it is encrypted (protected by a password)";
        return false;
    }
    readError = m_source->error;
    if (readError != 0)
    {
        reason = "cannot be read";
        return false;
    }
    m_source->position = 0;

    zlib_filefunc64_def functions{};
    functions.zopen64_file = OpenFn;
    functions.zread_file = ReadFn;
    functions.zwrite_file = WriteFn;
    functions.ztell64_file = TellFn;
    functions.zseek64_file = SeekFn;
    functions.zclose_file = CloseFn;
    functions.zerror_file = ErrorFn;
    functions.opaque = m_source.get();
    // OpenFn ignores the name, so an empty one does; the Source reaches minizip through `opaque`.
    m_zip = unzOpen2_64("", &functions);
    readError = m_source->error;
    if (m_zip == nullptr)
    {
        reason = readError != 0 ? "cannot be read" : "it is not a ZIP package";
        return false;
    }
    unz_global_info64 global{};
    if (unzGetGlobalInfo64(m_zip, &global) != UNZ_OK)
    {
        reason = "it is not a ZIP package";
        return false;
    }
    // Exactly kMaxEntries passes; more is refused before the walk begins.
    if (global.number_entry > kMaxEntries)
    {
        reason = "its ZIP directory lists " + std::to_string(global.number_entry) +
                 " parts, more than the " + std::to_string(kMaxEntries) + " read";
        return false;
    }
    // Every part's name and place, read once: the directory is walked once,
    // not once per part looked up.
    int status = unzGoToFirstFile(m_zip);
    // Only UNZ_END_OF_LIST_OF_FILE is a good end. The break below leaves `status` at UNZ_OK, which
    // the check after the loop therefore takes for damage too.
    while (status == UNZ_OK)
    {
        char name[1024];
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(m_zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) !=
            UNZ_OK)
            break;
        unz64_file_pos place{};
        unzGetFilePos64(m_zip, &place);
        // A longer name is none that a package's rules look for.
        if (info.size_filename < sizeof name)
        {
            // Names of up to 1023 bytes are listed; a longer one is passed over, so Has and
            // ReadPieces treat it as missing. emplace does not replace an entry, and its false
            // result reveals the duplicate.
            if (!m_parts
                     .emplace(std::string(name, info.size_filename),
                              Position{place.pos_in_zip_directory, place.num_of_file})
                     .second)
            {
                reason = "its ZIP directory names the part " + std::string(name) + " twice";
                return false;
            }
        }
        status = unzGoToNextFile(m_zip);
    }
    readError = m_source->error;
    if (status != UNZ_END_OF_LIST_OF_FILE)
    {
        reason = readError != 0 ? "cannot be read" : "its ZIP directory is damaged";
        return false;
    }
    return true;
}

bool ZipPackage::ReadPieces(const std::string& name, std::string& reason, PieceFn take,
                            void* context, std::uint64_t limit, std::size_t pieceBytes)
{
    const auto part = m_parts.find(name);
    if (part == m_parts.end())
    {
        reason = "it has no part " + name;
        return false;
    }
    unz64_file_pos place{part->second.directoryOffset, part->second.entryIndex};
    unz_file_info64 info{};
    if (unzGoToFilePos64(m_zip, &place) != UNZ_OK ||
        unzGetCurrentFileInfo64(m_zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
    {
        reason = "its ZIP directory is damaged";
        return false;
    }
    // Bit 0 of a ZIP entry's flags marks it as encrypted.
    if ((info.flag & 1) != 0)
    {
        reason = "it is encrypted (its part " + name + ")";
        return false;
    }
    if (unzOpenCurrentFile(m_zip) != UNZ_OK)
    {
        reason = m_source->error != 0 ? "cannot be read"
                                      : "its part " + name +
                                            " cannot be unpacked (damaged, or "
                                            "packed in a way not read)";
        return false;
    }
    // Sizes of 0 or above kPieceBytes become kPieceBytes; 1024 stays 1024. An empty buffer must
    // not get through: its read would return 0 and pass for the part's end.
    std::vector<char> piece(pieceBytes > 0 && pieceBytes < kPieceBytes ? pieceBytes : kPieceBytes);
    std::uint64_t inflated = 0;
    bool ok = true;
    for (;;)
    {
        const int got =
            unzReadCurrentFile(m_zip, piece.data(), static_cast<unsigned>(piece.size()));
        if (got < 0)
        {
            reason = m_source->error != 0 ? "cannot be read" : "its part " + name + " is damaged";
            ok = false;
            break;
        }
        if (got == 0)
            break;
        inflated += static_cast<std::uint64_t>(got);
        // Never reset, so the package's budget covers all reads together, and a part read twice is
        // charged twice.
        m_inflated += static_cast<std::uint64_t>(got);
        // Both limits are tested before `take`, so the piece that crosses one is not handed on; a
        // part of exactly `limit` bytes passes.
        if (inflated > limit)
        {
            reason = "its part " + name + " unpacks to more than " + std::to_string(limit >> 20) +
                     " MiB";
            ok = false;
            break;
        }
        if (m_inflated > kMaxPackageBytes)
        {
            reason =
                "its parts unpack to more than " + std::to_string(kMaxPackageBytes >> 20) + " MiB";
            ok = false;
            break;
        }
        // Leaves `ok` true: an early stop returns success, with the rest of the part neither
        // inflated nor checked.
        if (!take(context, piece.data(), static_cast<std::size_t>(got)))
            break;
    }
    // A part read to its end is checked against its CRC.
    const int closed = unzCloseCurrentFile(m_zip);
    // The pieces have already gone to `take` by now, so what a caller built from them counts only
    // once true comes back. An earlier failure keeps its own reason.
    if (ok && closed == UNZ_CRCERROR)
    {
        reason = "its part " + name + " is damaged (its CRC does not match)";
        ok = false;
    }
    return ok;
}

// With source "ppt/slides/slide1.xml" and target "../media/a.png", the path is
// "ppt/slides/../media/a.png"; ".." drops "slides", which gives "ppt/media/a.png".
std::string ResolvePartName(const std::string& source, const std::string& target)
{
    std::vector<std::string> parts;
    std::string path;
    if (!target.empty() && target[0] == '/')
    {
        path = target.substr(1);
    }
    else
    {
        const std::size_t slash = source.rfind('/');
        path = (slash == std::string::npos ? std::string() : source.substr(0, slash + 1)) + target;
    }
    std::size_t begin = 0;
    // `<=` lets a last, empty segment through, which is ignored; `begin` then passes the size and
    // ends the loop.
    while (begin <= path.size())
    {
        std::size_t end = path.find('/', begin);
        if (end == std::string::npos)
            end = path.size();
        const std::string segment = path.substr(begin, end - begin);
        if (segment == "..")
        {
            // Nothing is left to climb out of, so the target lies above the package's root.
            if (parts.empty())
                return std::string();
            parts.pop_back();
        }
        else if (!segment.empty() && segment != ".")
        {
            parts.push_back(segment);
        }
        begin = end + 1;
    }
    std::string name;
    for (const std::string& segment : parts)
    {
        if (!name.empty())
            name += '/';
        name += segment;
    }
    return name;
}
