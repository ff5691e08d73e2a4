#include "scan/page_sizes.h"

#include <algorithm>
#include <cmath>

namespace
{
struct Sheet
{
    const char* name;
    double shorter; // millimetres
    double longer;
};

constexpr double kInch = 25.4;

// The sheets a shop quotes for, and the slide sizes presentations are made
// in (a screen show 10 inches wide, and the widescreen 13.333 by 7.5).
constexpr Sheet kSheets[] = {
    {"A0", 841, 1189},
    {"A1", 594, 841},
    {"A2", 420, 594},
    {"A3", 297, 420},
    {"A4", 210, 297},
    {"A5", 148, 210},
    {"A6", 105, 148},
    {"B4", 250, 353},
    {"B5", 176, 250},
    {"Letter", 8.5 * kInch, 11 * kInch},
    {"Legal", 8.5 * kInch, 14 * kInch},
    {"Tabloid", 11 * kInch, 17 * kInch},
    {"Executive", 7.25 * kInch, 10.5 * kInch},
    {"Screen 4x3", 7.5 * kInch, 10 * kInch},
    {"Screen 16x9", 5.625 * kInch, 10 * kInch},
    {"Screen 16x10", 6.25 * kInch, 10 * kInch},
    {"Widescreen", 7.5 * kInch, 40.0 / 3 * kInch},
};

constexpr double kTolerance = 2.0; // millimetres on each side
// Larger than any sheet a printer takes many times over: what is beyond it
// is no paper, and rounding it would overflow.
constexpr double kLargestMm = 1e9;
} // namespace

std::string PageSizeName(double width, double height)
{
    if (!std::isfinite(width) || !std::isfinite(height) || width <= 0 || height <= 0)
        return kUnknownPageSize;
    double shorter = std::min(width, height) * kInch / 72;
    double longer = std::max(width, height) * kInch / 72;
    if (longer > kLargestMm)
        return kUnknownPageSize;
    const Sheet* nearest = nullptr;
    double nearestOff = 0;
    for (const Sheet& sheet : kSheets)
    {
        const double off =
            std::max(std::fabs(shorter - sheet.shorter), std::fabs(longer - sheet.longer));
        // A hair over for the sizes writers round to a point or so.
        if (off <= kTolerance + 1e-9 && (nearest == nullptr || off < nearestOff))
        {
            nearest = &sheet;
            nearestOff = off;
        }
    }
    if (nearest != nullptr)
        return nearest->name;
    shorter = std::round(shorter);
    longer = std::round(longer);
    // A sliver of a page is still a page.
    shorter = std::max(shorter, 1.0);
    longer = std::max(longer, 1.0);
    return std::to_string(static_cast<long long>(shorter)) + "x" +
           std::to_string(static_cast<long long>(longer)) + " mm";
}

void PageSizeTally::Add(const std::string& name, std::uint32_t pages)
{
    if (pages != 0)
        m_pages[name] += pages;
}

void PageSizeTally::Add(const PageSizeTally& other)
{
    for (const auto& size : other.m_pages)
        m_pages[size.first] += size.second;
}

std::uint32_t PageSizeTally::Pages() const
{
    std::uint32_t pages = 0;
    for (const auto& size : m_pages)
        pages += size.second;
    return pages;
}

PageSizeTally PageSizeTally::UpTo(std::uint32_t pages) const
{
    PageSizeTally whole = *this;
    const std::uint32_t held = Pages();
    if (held < pages)
        whole.Add(kUnknownPageSize, pages - held);
    return whole;
}

std::vector<std::pair<std::string, std::uint32_t>> PageSizeTally::Ordered() const
{
    std::vector<std::pair<std::string, std::uint32_t>> sizes(m_pages.begin(), m_pages.end());
    // The map gives them by name already: a stable sort keeps ties so.
    std::stable_sort(sizes.begin(), sizes.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    return sizes;
}
