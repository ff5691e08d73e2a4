#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include <wx/string.h>

class wxFile;

// The first bytes of one file, held in a single malloc'ed block. Both page
// counters read their file through this, so that the block is freed and the
// handle closed on every way out.
class FileBuffer
{
public:
    // Reads the first `length` bytes of the file at `path`; the file is closed
    // again before this returns. Returns false, holding nothing, when the file
    // cannot be opened or is no regular file, when the block cannot be
    // allocated, or when a read reports an error. A file that turned out
    // shorter than `length` is no failure: Size() then tells how many bytes it
    // delivered, and only those are valid. A `length` of 0 succeeds with an
    // empty buffer, whose Data() may be null.
    //
    // A failure to open or read is reported through wx's log when `error` is
    // null; otherwise `error` receives the system's error number (0 for a
    // file that is no regular file) and nothing is logged.
    bool Load(const wxString& path, std::uint32_t length, int* error = nullptr);

    // The same, from `file`, already open on a regular file, reading from
    // its current offset; the file stays open. Spares a second open of a
    // file that the caller holds open anyway.
    bool Load(wxFile& file, std::uint32_t length, int* error = nullptr);

    // Keeps the block from one Load() to the next where it is large enough,
    // instead of taking a fresh one each time: a reader that goes through
    // many files then pays the page faults of a fresh block once, not per
    // file. The block is freed with the buffer.
    void KeepBlock() { m_keepBlock = true; }

    const unsigned char* Data() const { return m_data.get(); }
    std::size_t Size() const { return m_size; }

private:
    // Frees the block unless it is kept for the next file.
    void Release();

    std::unique_ptr<unsigned char, decltype(&std::free)> m_data{nullptr, &std::free};
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
    bool m_keepBlock = false;
};

// Asks the system to back the whole 2 MiB stretches of a fresh block of
// `length` bytes with huge pages, as FileBuffer does before reading into it:
// one page fault per 2 MiB instead of one per 4 KiB. Only advice.
void PreferHugePages(unsigned char* block, std::size_t length);
