#pragma once

// Files of the newer formats built in memory: ZIP packages of presentations
// and documents, TIFF files, and hostile ones made to stall or bloat their
// readers. The tests count them; tests/make_format_files writes them out for
// the benchmarks and the fuzzers' seeds.

#include <cstdint>
#include <string>
#include <vector>

namespace formatfiles
{
struct ZipPart
{
    std::string name;
    std::string bytes;
    bool deflate = true;
};

// A ZIP package of the parts, in order, with a correct central directory.
std::string MakeZip(const std::vector<ZipPart>& parts);

// Raw deflate data (as ZIP holds it) of `prefix`, `count` copies of
// `fill`, then `suffix`, deflated in pieces; `inflated` is set to its size.
std::string DeflateRepeated(const std::string& prefix, const std::string& fill, std::uint64_t count,
                            const std::string& suffix, std::uint64_t& inflated);

// A ZIP package of parts already deflated (`bytes` raw deflate data of
// `inflated` bytes with CRC `crc`), for parts too large to hold inflated.
struct DeflatedPart
{
    std::string name;
    std::string bytes;
    std::uint64_t inflated = 0;
    std::uint32_t crc = 0;
};
std::string MakeZipOfDeflated(const std::vector<DeflatedPart>& parts);

// The CRC-32 of `count` copies of `fill` between `prefix` and `suffix`.
std::uint32_t Crc(const std::string& prefix, const std::string& fill, std::uint64_t count,
                  const std::string& suffix);

// The parts of a presentation of `slides` slides, those numbered (from 1)
// in `hidden` hidden, of `cx` by `cy` EMU; with `sections`, an extension's
// section list names the slides again. `strict` uses the strict namespaces.
std::vector<ZipPart> PresentationParts(int slides, const std::vector<int>& hidden,
                                       long cx = 9144000, long cy = 6858000, bool sections = true,
                                       bool strict = false);

// A presentation's package (PresentationParts()).
std::string Pptx(int slides, const std::vector<int>& hidden = {});

// A word-processing package whose app.xml says `pages` pages written by
// `application` (no Pages element where `pages` is negative, no app.xml at
// all where `application` is null), with an A4 first section.
std::string Docx(int pages, const char* application);

// An OpenDocument presentation of `pages` pages, `hidden` of them hidden by
// their style, on a master of 28 by 21 cm; and a text whose meta.xml says
// `pages` pages (none where negative) from `generator`.
std::string Odp(int pages, const std::vector<int>& hidden = {});
std::string Odt(int pages, const char* generator);

// Hostile packages.
// A package whose end record says it holds `entries` parts (ZIP64).
std::string ZipClaimingEntries(std::uint64_t entries);
// A package of `entries` parts that are all there, each empty.
std::string ZipOfEmptyParts(std::uint32_t entries);
// A presentation whose presentation part inflates to `bytes` of spaces;
// its ZIP directory says it inflates to `declared` bytes (0: its own size).
std::string PptxInflatingPresentation(std::uint64_t bytes, std::uint64_t declared = 0);
// A presentation whose slide list holds `slides` entries, all one slide.
std::string PptxLongSlideList(std::uint64_t slides);
// A presentation of `slides` slides whose parts all lie on one piece of
// data: a slide whose root comes after 60 KiB of spaces.
std::string PptxOverlappingSlides(int slides);
// A presentation part that declares entities that expand a billion-fold.
std::string PptxEntityBomb();
// A presentation part nesting `depth` elements deep.
std::string PptxDeepNesting(int depth);
// A presentation whose parts are marked encrypted.
std::string PptxEncryptedPart();

// TIFF files.
struct TiffImage
{
    std::uint32_t width = 100;
    std::uint32_t height = 100;
    // Resolution as pixels per unit (2 inches, 3 centimetres); 0: none.
    std::uint32_t resolution = 0;
    std::uint16_t unit = 2;
    std::uint32_t newSubfileType = 0;
    // Images a SubIFDs tag of this one leads to.
    int subImages = 0;
};
// A TIFF of the images in its main chain; `bigEndian`, `bigTiff`.
std::string MakeTiff(const std::vector<TiffImage>& images, bool bigEndian = false,
                     bool bigTiff = false);
// A TIFF of `images` images whose last directory leads back to the
// directory numbered `back` (from 0).
std::string TiffLoop(int images, int back);
// A TIFF of a chain of `directories` directories of one tag each.
std::string TiffChain(std::uint32_t directories);
} // namespace formatfiles
