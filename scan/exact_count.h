#pragma once

#include <cstdint>
#include <string>

#include "scan/page_colours.h"
#include "scan/page_sizes.h"

// The outcome of an exact count: either the figure the document's own
// structure gives, or why it could not be read that way (the caller then falls
// back on the raw-byte estimate).
struct ExactPageCount
{
    bool exact = false;      // true: `pages` was read from the document's own structure
    std::uint32_t pages = 0; // meaningful only when exact or an upper bound
    // Not exact, but `pages` is what the document's structure still shows of
    // a file cut short: the most it can hold, as pages may be lost with the
    // end. The reason says so.
    bool upperBound = false;
    // When not exact: the page objects a repair of the file found in it, a
    // bound on any estimate; -1 when not known.
    std::int64_t pageObjects = -1;
    std::string reason; // when !exact: one short lower-case line for the user
    // The file itself could not be opened or read: the system's error code,
    // else 0. The document may be fine; the run is not complete.
    int readError = 0;
    // The sizes read of the pages, when they were asked for; pages it does
    // not hold count as of unknown size.
    PageSizeTally sizes;
    // The colour of each page, when it was asked for; pages it does not
    // hold are of unknown colour.
    PageColours colours;
};
