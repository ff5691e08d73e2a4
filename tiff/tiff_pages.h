#pragma once

#include <cstdint>

#include "scan/format_count.h"

// The pages of a TIFF file (classic or BigTIFF): the image directories of
// its main chain, exact, leaving out those that are a reduced-resolution
// copy of another (NewSubfileType bit 0, or SubfileType 2); the
// directories a SubIFDs tag points to are not followed. With `sizes`, each
// page's size from its image size and resolution (pages without a
// resolution in inches or centimetres are of unknown size).
//
// Not read, with the reason: no TIFF header, a directory outside the file
// or cut short, a chain that loops, more than kMaxTiffDirectories
// directories or kMaxTiffEntries entries in all. Memory stays a window of
// the file; no file takes longer than reading those directories.
FormatCount CountTiffPages(const RandomAccess& file, bool sizes = false);

inline constexpr std::uint32_t kMaxTiffDirectories = 1u << 20;
inline constexpr std::uint64_t kMaxTiffEntries = std::uint64_t{8} << 20;
