#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

#include "files/file_view.h"
#include "files/read_only_file.h"

// Feeding a file to a raw-byte scanner in blocks of bounded size, or through
// views of the system's cache, whatever the file's length: what the PDF and
// PowerPoint estimates share.
//
// A scanner sees the file as a run of windows. Each window holds the bytes
// the scanner asked to keep from the previous one (fewer than kMaxKeep) and
// then the fresh bytes; positions are counted from the file's start. A
// scanner has
//   static constexpr std::size_t kMaxKeep;
//   void Scan(const unsigned char* data, std::uint64_t start, std::size_t size, bool last);
//   std::uint64_t KeepFrom() const;  // the first position the next window must hold
//   bool Finished() const;           // whether more windows can change its figure

// The block a reader fills, kept from file to file by its owner: one per
// thread that estimates. Never larger than its size plus the bytes a scanner
// keeps between windows and the byte past a file's length that its last
// read asks for.
class ReadBlock
{
public:
    static constexpr std::size_t kDefaultSize = std::size_t{256} << 10;

    // `size` bytes of fresh data per read (at least 1), and one more for the
    // read that reaches a file's length; the memory is taken at the first
    // use.
    explicit ReadBlock(std::size_t size = kDefaultSize);

    // The block, or null when it cannot be allocated. The fresh data goes
    // from kKeepRoom on, which starts a cache line (kLineSize).
    unsigned char* Data();
    std::size_t ReadSize() const { return m_readSize; }
    static constexpr std::size_t kKeepRoom = 64;
    // Linux copied a read into a block that does not start a cache line at
    // three quarters of the speed (1 GB from the cache: 44 ms against 35),
    // and the search's loads then straddle two lines each.
    static constexpr std::size_t kLineSize = 64;

private:
    std::size_t m_readSize;
    std::unique_ptr<unsigned char, decltype(&std::free)> m_memory{nullptr, &std::free};
    // The first line in m_memory.
    unsigned char* m_data = nullptr;
};

// Reads up to `size` bytes into `into`: the number read, 0 at the end, or -1
// on an error (with the system's error code in `error`).
using ReadFn = std::function<std::int64_t(unsigned char* into, std::size_t size, int& error)>;

// The estimate of a file and what stopped it.
struct PageEstimate
{
    std::uint32_t pages = 0;
    // A read failed (its system error code), or the block could not be had;
    // the pages are then 0.
    int error = 0;
    // Scanned through views of the file rather than read.
    bool viewed = false;
    // The reads met the file's end exactly at the length asked for: the last
    // one asked for a byte more and came short by it. The file had that
    // length when it was last read, neither more nor less.
    bool endAtLength = false;
};

// What reads `file` on from where it stands, for the functions below.
inline ReadFn ReadingFrom(const ReadOnlyFile& file)
{
    return [fd = file.Descriptor()](unsigned char* into, std::size_t size, int& error)
    { return ReadOnlyFile::ReadNext(fd, into, size, error); };
}

// The `viewSize` that asks for reads only, what the estimates do unless told
// otherwise. A scan through views touches each page of the file through the
// page tables, where a read copies the same bytes into a block that stays in
// the processor's cache: on a 1 GB PDF the reads and the scan together took a
// third of the processor time of the views (bench/floor_ratios.sh).
inline constexpr std::size_t kNoViews = 0;

namespace block_scan
{
// Feeds a file to `scanner` window by window. The block holds the kept bytes
// just below kKeepRoom and reads the fresh ones from there on.
template <typename Scanner>
PageEstimate ScanBlocks(Scanner& scanner, std::uint64_t length, const ReadFn& read,
                        ReadBlock& block)
{
    static_assert(Scanner::kMaxKeep <= ReadBlock::kKeepRoom, "the block keeps too little");
    PageEstimate estimate;
    unsigned char* const base = block.Data();
    if (base == nullptr)
    {
        estimate.error = kOutOfMemoryError;
        return estimate;
    }
    unsigned char* const fresh = base + ReadBlock::kKeepRoom;

    std::uint64_t remaining = length;
    std::uint64_t windowStart = 0;
    std::size_t kept = 0;
    for (;;)
    {
        // The read that can reach the length asks for a byte more: a file
        // that still has that length comes short by it, which tells so
        // without another look at the file, and one that grew fills it.
        const bool reachesLength = remaining <= block.ReadSize();
        const std::size_t want =
            reachesLength ? static_cast<std::size_t>(remaining) + 1 : block.ReadSize();
        int error = 0;
        const std::int64_t delivered = read(fresh, want, error);
        if (delivered < 0)
        {
            estimate.error = error != 0 ? error : kNotRegularFileError;
            return estimate;
        }
        // The scanner sees no byte past the length; a file that shrank since
        // it was measured ends at what it gave.
        const auto got =
            static_cast<std::size_t>(std::min(static_cast<std::uint64_t>(delivered), remaining));
        estimate.endAtLength = reachesLength && static_cast<std::uint64_t>(delivered) == remaining;
        remaining -= got;
        const bool last = got == 0 || remaining == 0;

        const std::size_t size = kept + got;
        const unsigned char* const window = fresh - kept;
        scanner.Scan(window, windowStart, size, last);
        if (last || scanner.Finished())
            return estimate;

        const std::uint64_t windowEnd = windowStart + size;
        const std::uint64_t keepFrom =
            std::min(std::max(scanner.KeepFrom(), windowStart), windowEnd);
        kept = static_cast<std::size_t>(windowEnd - keepFrom);
        if (kept > Scanner::kMaxKeep)
        {
            // Never happens; were it to, the window would outgrow the block.
            estimate.error = kOutOfMemoryError;
            return estimate;
        }
        std::memmove(fresh - kept, window + (size - kept), kept);
        windowStart = keepFrom;
    }
}

template <typename Scanner> struct ViewScan
{
    Scanner& scanner;
    int fd;
    std::uint64_t length;
    std::size_t viewSize;
    FileView& view;
    bool mapped = true;
};

// Feeds the file to the scanner view by view: each starts at the page that
// holds the first byte the scanner keeps. Gives up (`mapped` false) when a
// view cannot be had or the file has shrunk below what was scanned; the
// caller then reads it all again.
template <typename Scanner> void ScanViews(void* context)
{
    auto& scan = *static_cast<ViewScan<Scanner>*>(context);
    const std::size_t alignment = FileView::Alignment();
    std::uint64_t windowStart = 0;
    std::uint64_t scanned = 0;
    for (;;)
    {
        // The length asked for, or less where the file has less by now.
        const std::int64_t now = FileView::CurrentLength(scan.fd);
        if (now < 0 || static_cast<std::uint64_t>(now) < scanned)
        {
            scan.mapped = false;
            return;
        }
        const std::uint64_t fileEnd = std::min(scan.length, static_cast<std::uint64_t>(now));
        const std::uint64_t viewStart = windowStart - windowStart % alignment;
        const std::uint64_t viewEnd = std::min(fileEnd, viewStart + scan.viewSize);
        if (viewEnd <= scanned || viewEnd <= windowStart ||
            !scan.view.Map(scan.fd, viewStart, static_cast<std::size_t>(viewEnd - viewStart)))
        {
            scan.mapped = false;
            return;
        }
        const bool last = viewEnd == fileEnd;
        scan.scanner.Scan(scan.view.Data() + (windowStart - viewStart), windowStart,
                          static_cast<std::size_t>(viewEnd - windowStart), last);
        if (last || scan.scanner.Finished())
            return;
        scanned = viewEnd;
        windowStart = std::min(std::max(scan.scanner.KeepFrom(), windowStart), viewEnd);
    }
}

// The estimate through views where the platform has them and the file is
// at least one view long; false when it took none, and the caller reads.
template <typename Scanner>
bool EstimateThroughViews(Scanner& scanner, int fd, std::uint64_t length, std::size_t viewSize)
{
    // Whole pages, and two at least: a view then always holds fresh bytes
    // behind the page where the kept ones start.
    const std::size_t alignment = FileView::Alignment();
    viewSize = std::max((viewSize + alignment - 1) / alignment * alignment, 2 * alignment);
    // The platform is asked (and the fault handler set up) only once a file
    // is large enough.
    if (length < viewSize || !FileView::Available())
        return false;
    FileView view;
    ViewScan<Scanner> scan{scanner, fd, length, viewSize, view};
    if (RunReadingViews(&ScanViews<Scanner>, &scan) && scan.mapped)
        return true;
    // A page could not be read, or no view was had: start over with reads,
    // which report what a view cannot. Whatever the scanner saw is dropped.
    scanner = Scanner();
    return false;
}
} // namespace block_scan

// Feeds the first `length` bytes of a file to `scanner`: given a `viewSize`
// other than kNoViews, through views of the C runtime descriptor `fd` where
// the platform has them and the file is at least one view long (`viewSize`
// bytes at a time, whole pages, two at least); otherwise, or when a view
// fails, through `read` into `block` (a views attempt leaves `read`
// untouched). The result's pages are left to the caller,
// who asks the scanner for them when there is no error.
template <typename Scanner>
PageEstimate ScanFile(Scanner& scanner, int fd, std::uint64_t length, const ReadFn& read,
                      ReadBlock& block, std::size_t viewSize)
{
    PageEstimate estimate;
    estimate.viewed = fd >= 0 && viewSize != kNoViews &&
                      block_scan::EstimateThroughViews(scanner, fd, length, viewSize);
    if (!estimate.viewed)
        estimate = block_scan::ScanBlocks(scanner, length, read, block);
    return estimate;
}
