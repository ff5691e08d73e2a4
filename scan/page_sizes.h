#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

// Pages by paper size, for quoting: print shops price an A0 drawing, an A3
// spread and an A4 letter differently.

// The name of a page `width` by `height` points (1/72 inch) in either
// orientation: the standard sheet within 2 mm of it on each side, the
// nearest one where two are (ISO A0-A6, B4, B5, the US sizes, the common
// screen-show slides), else its size rounded to whole millimetres, the
// smaller side first ("200x300 mm"). No name holds a colon, a semicolon or a
// comma, so that the reports can list them without quoting. A size that is
// not a positive finite number on both sides gives kUnknownPageSize.
std::string PageSizeName(double width, double height);

// What a page whose size could not be read counts under.
inline constexpr const char* kUnknownPageSize = "unknown";

// Pages counted under each size name.
class PageSizeTally
{
public:
    void Add(const std::string& name, std::uint32_t pages = 1);
    void Add(const PageSizeTally& other);
    // Every page the tally holds.
    std::uint32_t Pages() const;
    bool Empty() const { return m_pages.empty(); }

    // The tally with the pages of `pages` that it does not hold counted as
    // unknown, so that a report's sizes add up to its pages.
    PageSizeTally UpTo(std::uint32_t pages) const;

    // The sizes in the reports' order: most pages first, ties by name.
    std::vector<std::pair<std::string, std::uint32_t>> Ordered() const;

    bool operator==(const PageSizeTally& other) const { return m_pages == other.m_pages; }

private:
    std::map<std::string, std::uint32_t> m_pages;
};
