#pragma once

#include <cstddef>

// What the raw-byte PDF estimate looks for, shared by the whole-buffer
// counter (pdf_page_counter.cpp) and the blocked scanner
// (pdf_page_scanner.cpp), which must give the same figure.
namespace estimate
{
// PDF: the header, page objects, page-tree counts and object streams (a
// dictionary's bounds, "<<" and ">>", are found by FindPdfMark()).
inline constexpr unsigned char kPdfHeader[] = {'%', 'P', 'D', 'F', '-'};
inline constexpr unsigned char kPage[] = {'/', 'P', 'a', 'g', 'e'};
inline constexpr unsigned char kCount[] = {'/', 'C', 'o', 'u', 'n', 't'};
inline constexpr unsigned char kObjStm[] = {'/', 'O', 'b', 'j', 'S', 't', 'm'};

inline bool IsAsciiLetter(unsigned char byte)
{
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
}

inline bool IsDigit(unsigned char byte)
{
    return byte >= '0' && byte <= '9';
}

} // namespace estimate
