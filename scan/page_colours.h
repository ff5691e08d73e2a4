#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "scan/page_sizes.h"

// Colour and black-and-white pages, for billing: a print shop prices a
// colour page at several times a mono one, and sends only the colour pages
// to the colour press.

// What a page shows: colour (something it paints is not neutral), mono
// (black, white and greys only: what a black-and-white printer reproduces),
// or unknown (the page could not be read, or reading it would cost more
// than a file may).
enum class PageColour : std::uint8_t
{
    Unknown,
    Mono,
    Colour,
};

// Pages counted by colour.
struct ColourTally
{
    std::uint64_t colour = 0;
    std::uint64_t mono = 0;
    std::uint64_t unknown = 0;

    void Add(const ColourTally& other)
    {
        colour += other.colour;
        mono += other.mono;
        unknown += other.unknown;
    }
    bool operator==(const ColourTally& other) const
    {
        return colour == other.colour && mono == other.mono && unknown == other.unknown;
    }
};

// The colour of each page of one file, in page order. Holds the colour
// pages as runs, so that a file of a million mono pages costs nothing.
class PageColours
{
public:
    // The colour of the next page.
    void Add(PageColour colour);
    // The colour of the next `pages` pages, all the same.
    void Add(PageColour colour, std::uint32_t pages);
    // Pages added so far.
    std::uint32_t Pages() const { return m_pages; }
    bool Empty() const { return m_pages == 0; }

    // The pages by colour, the `pages` - Pages() that it does not hold
    // counted as unknown (none when it holds more).
    ColourTally Tally(std::uint32_t pages) const;

    // The colour pages as ranges of page numbers from 1, in order: "3,7,12-14";
    // empty when there are none.
    std::string Ranges() const;

    bool operator==(const PageColours& other) const
    {
        return m_pages == other.m_pages && m_mono == other.m_mono &&
               m_colourRuns == other.m_colourRuns;
    }

private:
    std::uint32_t m_pages = 0;
    std::uint32_t m_mono = 0;
    std::uint32_t m_colour = 0;
    // First and last page of each run of colour pages.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> m_colourRuns;
};

// The names a page's size and colour are tallied under when the sizes are
// split by colour: "A4 colour", "A4 mono", "A4 unknown".
const char* PageColourName(PageColour colour);

// `sizes` with every page taken as of `colour`: "A4" becomes "A4 unknown".
PageSizeTally SizesOfColour(const PageSizeTally& sizes, PageColour colour);
