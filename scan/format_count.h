#pragma once

#include <cstdint>
#include <string>

#include "scan/page_sizes.h"

// How a reader of one of the newer formats (the ZIP and XML packages of
// office suites, TIFF) came to its figure.
enum class CountedBy
{
    Exact,    // the document's own structure: its slides, pages or images
    Metadata, // the figure the saving application wrote, which nothing checks
};

// What a reader of one of the newer formats gives for a file: either a
// count, or why the file could not be read (it then counts 0 pages).
struct FormatCount
{
    bool read = false; // false: `reason` says why, and `pages` is 0
    std::uint32_t pages = 0;
    // Of `pages`, those the document marks hidden (slides left out of the
    // show); counted in `pages` too.
    std::uint32_t hidden = 0;
    CountedBy countedBy = CountedBy::Exact;
    // When !read: one short lower-case line for the user.
    std::string reason;
    // When read, and the figure deserves a word of doubt (metadata that is
    // missing, zero or from a writer that does not lay pages out): one
    // short lower-case line for the user; empty otherwise.
    std::string doubt;
    // The file itself could not be read: the system's error code, else 0.
    int readError = 0;
    // The pages' sizes, when they were asked for; pages it does not hold
    // count as of unknown size.
    PageSizeTally sizes;
};

// Reads `size` bytes at `offset` into `into`: the bytes read (fewer only at
// the end), or -1 with `error` set to the system's error code.
using ReadAtFn = std::int64_t (*)(void* context, void* into, std::size_t size, std::uint64_t offset,
                                  int& error);

// A file a reader reads at random places: `read` with its `context`, and its
// length.
struct RandomAccess
{
    ReadAtFn read = nullptr;
    void* context = nullptr;
    std::uint64_t length = 0;
};
