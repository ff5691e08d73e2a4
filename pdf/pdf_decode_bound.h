#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// qpdf decodes a stream whole, with no limit on what its Flate filter
// inflates: a small cross-reference or object stream can stand for gigabytes.
// The exact counter therefore puts its own decoders in place of qpdf's for
// every filter qpdf knows (Flate, LZW, run-length, ASCII85, ASCIIHex, DCT),
// and these charge every byte they put out, the memory they hold while they
// decode and their number in a chain to the budget of the thread that
// decodes. A decoder over
// budget throws, and the budget remembers that it ran out, so the counter
// can tell "too large" from "damaged" whatever qpdf makes of the exception.
//
// Decoding on a thread without a budget is not limited.

// Puts the bounded decoders in place of qpdf's, once for the process. To be
// called before any QPDF object of the process decodes a stream: qpdf's
// table of filters is not guarded against a change while another thread
// reads it.
void InstallBoundedPdfDecoders();

// The budget of the thread that creates it, for as long as it lives. Budgets
// do not nest.
class PdfDecodeBudget
{
public:
    explicit PdfDecodeBudget(std::uint64_t bytes);
    ~PdfDecodeBudget();
    PdfDecodeBudget(const PdfDecodeBudget&) = delete;
    PdfDecodeBudget& operator=(const PdfDecodeBudget&) = delete;

    // Whether a decoder asked for more than was left.
    bool Exceeded() const { return m_exceeded; }

    // Starts the budget again with `bytes`, for a second reading of the
    // same file that has a bound of its own.
    void Renew(std::uint64_t bytes)
    {
        m_left = bytes;
        m_exceeded = false;
    }

    // Takes `bytes` from the budget of the calling thread, if it has one.
    // Throws std::length_error when they are more than it has left; from
    // then on every charge, however small, throws too.
    static void Charge(std::size_t bytes);

    // What the budget of the calling thread has left; UINT64_MAX without
    // one.
    static std::uint64_t Left();

    // Charges `bytes` that a decoder holds while it decodes (a predictor's
    // rows, an inflater's buffer) and gives them back once it is done:
    // memory, not output, so a file of many streams does not add them up.
    static void Hold(std::size_t bytes) { Charge(bytes); }
    static void Release(std::size_t bytes);

    // A filter of a stream's chain is made, holding `bytes`, or is gone.
    // More than kMaxFilters at once on the thread is over budget: no stream
    // a page count needs has more than a few, and qpdf makes every filter of
    // a chain before it decodes a byte.
    static constexpr int kMaxFilters = 16;
    static void EnterFilter(std::size_t bytes);
    // Throws as EnterFilter() would for a chain of `filters`, before any of
    // them is made.
    static void CheckChain(std::size_t filters);
    static void LeaveFilter(std::size_t bytes);

private:
    std::uint64_t m_left;
    bool m_exceeded = false;
    int m_filters = 0;
};

// Inflates whole zlib streams (bytes after a stream's end are ignored) in one
// go, several times faster than qpdf's pipeline, which the quick reading of a
// file keeps for everything else. Keeps its inflater (made for the first
// stream), and inflates straight into the caller's string, whose room the
// caller keeps between streams (up to a megabyte past what a stream needed);
// one per reader, used by one thread at a time.
class WholeStreamInflater
{
public:
    WholeStreamInflater() = default;
    ~WholeStreamInflater();
    WholeStreamInflater(const WholeStreamInflater&) = delete;
    WholeStreamInflater& operator=(const WholeStreamInflater&) = delete;

    // Inflates `data` into `out`, charging the decoded bytes to the budget
    // of the calling thread; throws as PdfDecodeBudget::Charge() does when
    // they are more than it has left. False (and `out` unspecified) for data
    // this does not inflate cleanly, damaged or cut short, which qpdf reads as
    // leniently as it always does.
    // With `expected`, the size the data should inflate to (an image's rows),
    // it is inflated straight into `out`, which is made that large first.
    bool Inflate(const std::string& data, std::string& out, std::size_t expected = 0);

private:
    struct libdeflate_decompressor* m_inflater = nullptr;
};
