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
    // The estimate, once the last window has been scanned.
    std::uint32_t Pages() const;
    // The "/Page" objects (a name not followed by a letter), once the last
    // window has been scanned: the estimate when no page-tree node gives a
    // count.
    std::uint32_t PageObjects() const { return m_pageObjects; }

private:
    // A number being read after a "/Count": blanks and anything but '/' and
    // '>' skipped, then digits, modulo 2^32.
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

    // Takes in every "<<" whose second '<' and every "/Count" that starts
    // before `to`; the "/Count" must then end inside the window.
    void AdvanceTree(std::uint64_t to);
    // Looks for what settles the page-tree nodes that found no count before
    // their "/Pages": a "/Count" (its number) or a ">>" (nothing).
    void SettleWaiting();
    void TakeTreeCount(std::uint32_t count);

    // The window in hand.
    const unsigned char* m_data = nullptr;
    std::uint64_t m_start = 0;
    std::uint64_t m_end = 0;
    bool m_last = false;

    bool m_checkedHeader = false;
    bool m_isPdf = false;
    bool m_finished = false;

    // Where the search for the next "/Page" resumes.
    std::uint64_t m_pageNext = 0;
    std::uint32_t m_pageObjects = 0;
    std::uint32_t m_largestTreeCount = 0;

    // The state of the page-tree node that the bytes before m_treeAt leave
    // open: whether a "/Count" came after its "<<" (or after the file's start
    // while no "<<" came), and that count's number.
    std::uint64_t m_treeAt = 0;
    bool m_treeHasCount = false;
    NumberReader m_treeNumber;

    // Nodes whose "/Pages" came before any "/Count": all of them take the
    // first "/Count" that comes before the next ">>".
    bool m_waiting = false;
    bool m_waitingReadsNumber = false;
    std::uint64_t m_waitingNext = 0;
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
};

// Estimates the pages of a file of `kind` from its first `length` bytes, read
// through `read` into `block`: the count the whole-buffer functions give on
// those bytes, or on fewer when `read` ends early. A PPT or PDF of any
// other kind gives 0 pages without reading.
PageEstimate EstimatePagesFrom(FileKind kind, std::uint32_t length, const ReadFn& read,
                               ReadBlock& block);

// The same for a PDF, through `scanner`, a new one, which the caller may ask
// afterwards for what else it counted.
PageEstimate EstimatePdfPagesFrom(std::uint32_t length, const ReadFn& read, ReadBlock& block,
                                  PdfPageScanner& scanner);

// The same, from the C runtime descriptor `fd` of an open regular file, read
// from its current position. The descriptor stays open.
PageEstimate EstimatePagesOf(FileKind kind, int fd, std::uint32_t length, ReadBlock& block);
