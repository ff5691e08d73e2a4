#pragma once

#include <cstddef>
#include <cstdint>

#include "scan/block_scan.h"

// The raw-byte PDF estimate read in blocks of bounded size: the same figure
// as CountPdfPagesInBuffer() gives on the whole file, for the memory of one
// block, however large the file is.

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

// The estimate of a PDF through `scanner`, a new one, which the caller may
// ask afterwards for what else it counted. Read through `read`, or, given
// `fd`, the descriptor `read` reads from, and a `viewSize`, through views as
// EstimatePagesOf() takes them.
PageEstimate EstimatePdfPagesFrom(std::uint64_t length, const ReadFn& read, ReadBlock& block,
                                  PdfPageScanner& scanner, int fd = -1,
                                  std::size_t viewSize = kNoViews);
