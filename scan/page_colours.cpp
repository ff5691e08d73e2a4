/*
 * Numbers pages from 1 in the order they are added and keeps the colour ones as merged runs, from
 * which the range text is written directly. Unknown pages raise only the total, so the tally finds
 * them by subtraction.
 */
#include "scan/page_colours.h"

void PageColours::Add(PageColour colour)
{
    // Counted first, so m_pages is this page's own number when the runs are extended below.
    ++m_pages;
    if (colour == PageColour::Mono)
        ++m_mono;
    else if (colour == PageColour::Colour)
    {
        ++m_colour;
        if (!m_colourRuns.empty() && m_colourRuns.back().second + 1 == m_pages)
            m_colourRuns.back().second = m_pages;
        else
            m_colourRuns.emplace_back(m_pages, m_pages);
    }
}

void PageColours::Add(PageColour colour, std::uint32_t pages)
{
    // Without this, zero colour pages after four mono ones would store the backwards run 5-4.
    if (pages == 0)
        return;
    // Taken before the total moves: with 11 pages held, three colour pages become run 12-14, or
    // extend one ending at 11.
    const std::uint32_t first = m_pages + 1;
    m_pages += pages;
    if (colour == PageColour::Mono)
        m_mono += pages;
    else if (colour == PageColour::Colour)
    {
        m_colour += pages;
        if (!m_colourRuns.empty() && m_colourRuns.back().second + 1 == first)
            m_colourRuns.back().second = m_pages;
        else
            m_colourRuns.emplace_back(first, m_pages);
    }
}

ColourTally PageColours::Tally(std::uint32_t pages) const
{
    ColourTally tally;
    tally.colour = m_colour;
    tally.mono = m_mono;
    // Ten pages with 3 colour and 5 mono leave 2 unknown; asking for 12 makes it 4.
    tally.unknown = m_pages - m_colour - m_mono;
    if (pages > m_pages)
        tally.unknown += pages - m_pages;
    return tally;
}

std::string PageColours::Ranges() const
{
    std::string text;
    for (const auto& run : m_colourRuns)
    {
        if (!text.empty())
            text += ',';
        text += std::to_string(run.first);
        if (run.second != run.first)
        {
            text += '-';
            text += std::to_string(run.second);
        }
    }
    return text;
}

const char* PageColourName(PageColour colour)
{
    switch (colour)
    {
    case PageColour::Colour:
        return "colour";
    case PageColour::Mono:
        return "mono";
    case PageColour::Unknown:
        break;
    }
    return "unknown";
}

PageSizeTally SizesOfColour(const PageSizeTally& sizes, PageColour colour)
{
    PageSizeTally named;
    for (const auto& size : sizes.Ordered())
        named.Add(size.first + " " + PageColourName(colour), size.second);
    return named;
}
