#pragma once

#include <cstdint>
#include <memory>

#include <qpdf/InputSource.hh>

#include "pdf/pdf_decode_bound.h"
#include "scan/page_colours.h"
#include "scan/page_sizes.h"

// Colour and black-and-white pages of a PDF, read from the document's
// structure without rendering it.
//
// A page is colour when anything it paints shows a colour that is not
// neutral: a fill, a stroke, shown text (not in render modes 3 and 7, the
// invisible text of scans made searchable), an image or an inline image, a
// shading, in its content stream and everything that invokes (forms, tiling
// and shading patterns, Type 3 glyph procedures, transparency groups) and in
// the normal appearance of its annotations that print. What a soft mask
// paints only masks, and shows no colour of its own.
//
// Neutral: DeviceGray and CalGray; RGB where R, G and B are within
// kPdfColourTolerance of each other; CMYK where C, M and Y are; Lab where
// the chroma is within it; ICCBased as the device space of its /N; Indexed
// by the palette entries used; Separation /Black and /All (and /None, which
// paints nothing); any other colourant (a spot colour) is colour unless its
// tint is within the tolerance of 0; DeviceN by the same rules for each
// colourant. An image in a neutral space is mono; one in a colour space is
// decoded (Flate, LZW, run-length and the ASCII filters, DCT; JPEG 2000
// through openjpeg, at a reduced resolution) and judged by
// kPdfColourImageBlocks.

// How far apart, as a share of the full range, the components of a colour
// may be and the colour still read as grey. Scans saved as RGB or JPEG hold
// a little chroma in every sample; a pale highlight is further off.
inline constexpr double kPdfColourTolerance = 0.06;
// An image is judged in blocks of its samples, averaged, about 1,024 across
// its longer side, as a page rendered at a low resolution shows it: it is
// colour where this many blocks are beyond the tolerance, or one in a
// thousand of them (a small image is scaled up on the page, a block of it
// many pixels there). The noise of a scan averages out; a stamp, a coloured word or a
// logo stays.
inline constexpr std::uint64_t kPdfColourImageBlocks = 3;

// Work a file's colour may cost: the tokens and the bytes of white space of
// the content streams read, the bytes decoded (an eighth of a unit each) and
// the image samples looked at (a sixteenth each). Past it, the page being
// read and every page after are unknown.
inline constexpr std::uint64_t kPdfColourWorkBudget = std::uint64_t{64} << 20;
// What the colour reading may decode for one page, content streams and
// images together, in bytes: a page that needs more is unknown.
inline constexpr std::uint64_t kPdfColourDecodeBudget = std::uint64_t{24} << 20;

// Reads the colour of each of the `pages` pages of the PDF that `source`
// holds into `colours`: with `quick`, through the quick reading's own reader
// of objects where it reads the file plainly to its end, else through qpdf
// (with its repair when `repair`). A page tree that does not give exactly
// `pages` pages leaves every page unknown; one that qpdf cannot walk to its
// end leaves the pages from there on unknown. With `sizes`, its tally is
// replaced by the pages by size and colour ("A4 colour", "A4 mono") where
// every page was walked, else by each size taken as of unknown colour.
// `budget` is the decode budget of the calling thread, renewed for each
// page. Throws nothing.
void ReadPdfPageColours(const std::shared_ptr<InputSource>& source, bool quick, bool repair,
                        std::uint32_t pages, PdfDecodeBudget& budget, PageColours& colours,
                        PageSizeTally* sizes);
