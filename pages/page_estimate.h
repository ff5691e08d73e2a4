#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "pages/file_kind.h"

// The raw-byte page estimate of a file, read in blocks of bounded size: the
// same figure as CountPdfPagesInBuffer() and CountPptSlidesInBuffer() give on
// the whole file, for the memory of one block, however large the file is.
//
// A scanner sees the file as a run of windows. Each window holds the bytes
// the scanner asked to keep from the previous one (fewer than kMaxKeep) and
// then the fresh bytes; positions are counted from the file's start.

// Follows the PDF estimate's rules across windows: the largest "/Count" of a
// page-tree node, otherwise the "/Page" objects.
class PdfPageScanner
{
public:
    // The most bytes a window's end leaves to the next one.
    static constexpr std::size_t kMaxKeep = 8;

    // Scans the window of `size` bytes at `data`, which starts at `start`;
    // `last` when no bytes follow it.
    void Scan(const unsigned char* data, std::uint64_t start, std::size_t size, bool last);
    // The first position the next window must hold.
    std::uint64_t KeepFrom() const;
    // Whether more windows can change the estimate (not after a file that
    // does not start as a PDF).
    bool Finished() const { return m_finished; }
    // The estimate, once the last window has been scanned.
    std::uint32_t Pages() const;
    // The "/Page" objects (a name not followed by a letter), once the last
    // window has been scanned: the estimate when no page-tree node gives a
    // count.
    std::uint32_t PageObjects() const { return m_pageObjects; }

private:
    // A number being read after a "/Count": blanks and anything but '/' and
    // '>' skipped, then digits, modulo 2^32. It reads on from window to
    // window until it is done.
    struct NumberReader
    {
        bool digits = false;
        bool done = false;
        std::uint32_t value = 0;
        // The next byte to read.
        std::uint64_t at = 0;

        void Begin(std::uint64_t from);
        // Reads the window's bytes from `at` up to `to`.
        void Read(const unsigned char* data, std::uint64_t start, std::uint64_t to);
    };

    // What the mark at `at` ("/P", "/C", "<<" or ">>") means, in file order.
    void TakeMark(std::uint64_t at);
    void TakePageName(std::uint64_t at);
    void TakeCount(std::uint64_t at);
    void TakeTreeCount(std::uint32_t count);
    // Reads the numbers in progress to the window's end.
    void ReadNumbers();

    // The window in hand.
    const unsigned char* m_data = nullptr;
    std::uint64_t m_start = 0;
    std::uint64_t m_end = 0;
    bool m_last = false;

    bool m_checkedHeader = false;
    bool m_isPdf = false;
    bool m_finished = false;

    // Where the search for the next mark resumes.
    std::uint64_t m_next = 0;
    // The first position a "/Page" may start at: "/Page/Page" is one name.
    std::uint64_t m_pageNext = 0;
    std::uint32_t m_pageObjects = 0;
    std::uint32_t m_largestTreeCount = 0;

    // The page-tree node the bytes so far leave open: whether a "/Count" came
    // after its "<<" (or after the file's start while no "<<" came), and that
    // count's number.
    bool m_treeHasCount = false;
    NumberReader m_treeNumber;

    // Nodes whose "/Pages" came before any "/Count": all of them take the
    // first "/Count" that comes before the next ">>".
    bool m_waiting = false;
    bool m_waitingReadsNumber = false;
    NumberReader m_waitingNumber;
};

// Follows the PowerPoint estimate's rules across windows: from the first
// DocumentAtom header on, the distinct non-negative slide identifiers of the
// SlidePersistAtoms with the fNonOutlineData flag.
class PptSlideScanner
{
public:
    static constexpr std::size_t kMaxKeep = 32;

    void Scan(const unsigned char* data, std::uint64_t start, std::size_t size, bool last);
    std::uint64_t KeepFrom() const { return m_next; }
    bool Finished() const { return m_finished; }
    // Throws std::bad_alloc if the identifiers outgrow memory.
    std::uint32_t Slides();

private:
    void Compact();

    bool m_foundDocument = false;
    bool m_finished = false;
    std::uint64_t m_next = 0;
    // Identifiers as found; sorted and made unique whenever the vector would
    // grow, so that repeats of one slide cost nothing.
    std::vector<std::uint32_t> m_slideIds;
};

// The block a reader fills, kept from file to file by its owner: one per
// thread that estimates. Never larger than its size plus the bytes a scanner
// keeps between windows.
class ReadBlock
{
public:
    static constexpr std::size_t kDefaultSize = std::size_t{256} << 10;

    // `size` bytes of fresh data per read (at least 1); the memory is taken
    // at the first use.
    explicit ReadBlock(std::size_t size = kDefaultSize);

    // The block, or null when it cannot be allocated.
    unsigned char* Data();
    std::size_t ReadSize() const { return m_readSize; }
    static constexpr std::size_t kKeepRoom = 64;

private:
    std::size_t m_readSize;
    std::unique_ptr<unsigned char, decltype(&std::free)> m_data{nullptr, &std::free};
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
};

// Estimates the pages of a file of `kind` from its first `length` bytes, read
// through `read` into `block`: the count the whole-buffer functions give on
// those bytes, or on fewer when `read` ends early. A PPT or PDF of any
// other kind gives 0 pages without reading.
PageEstimate EstimatePagesFrom(FileKind kind, std::uint32_t length, const ReadFn& read,
                               ReadBlock& block);

// The same, from the C runtime descriptor `fd` of a regular file open at its
// start. A large file is scanned through views of the system's cache where
// the platform has them (file_view.h), `viewSize` bytes at a time (whole
// pages, two at least), and read when a view fails; files shorter than a view
// are read. The descriptor stays open.
inline constexpr std::size_t kDefaultViewSize = std::size_t{8} << 20;
PageEstimate EstimatePagesOf(FileKind kind, int fd, std::uint32_t length, ReadBlock& block,
                             std::size_t viewSize = kDefaultViewSize);

// The estimate of a PDF through `scanner`, a new one, which the caller may
// ask afterwards for what else it counted. Read through `read`, or, given
// `fd`, the descriptor `read` reads from, as EstimatePagesOf() reads it.
PageEstimate EstimatePdfPagesFrom(std::uint32_t length, const ReadFn& read, ReadBlock& block,
                                  PdfPageScanner& scanner, int fd = -1);
