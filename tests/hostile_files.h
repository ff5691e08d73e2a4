#pragma once

// Files made to fool, stall or bloat the exact counters, built in memory.
// The tests count them, tests/make_hostile_files writes them out for the
// benchmarks and the fuzzers' seeds. Each says what it holds; the counts a
// careful reader should give are in the tests.

#include <cstdint>
#include <string>
#include <vector>

namespace hostile
{
// A PDF made of the given objects, numbered from 1, with a correct
// cross-reference table; object 1 is the catalogue.
std::string MakePdf(const std::vector<std::string>& objects);

// A page dictionary whose parent is object `parent`.
std::string Page(int parent);

// zlib data of `zeros` zero bytes, deflated in pieces (never held whole).
std::string DeflatedZeros(std::uint64_t zeros);
std::string Deflate(const std::string& bytes);

// No page at all: the root and its only child both say /Count 4294967295.
std::string PdfHugeCountWithoutPages();

// One page under a root and a child that both say /Count 7.
std::string PdfChildClaimsSeven();

// A root that says /Count 213804087 over one page object, in a file with no
// trailer, no cross-reference table and no catalogue: nothing leads to it.
std::string PdfForgedCountUnreadable();

// A /Pages node whose only kid is itself.
std::string PdfSelfKid();

// A root whose /Kids nest `depth` arrays deep in one object.
std::string PdfDeepKids(int depth);

// A root that lists its one page `times` times.
std::string PdfOnePageListedOften(int times);

// Three pages under a root the quick reading must not take at its word: one
// whose /Type is written /Ty#00pe (a name of its own), or whose /Kids is
// `kids` (the root itself, a page, a string: no array), and whose /Count 1
// holds for what such a root shows.
std::string PdfRootTypeEscaped();
std::string PdfRootKidsNotArray(const std::string& kids);

// Three pages under a root whose middle kid has generation -1.
std::string PdfNegativeGenerationKid();

// One page under a forged /Count 1000000, in a file with no cross-reference
// table (nothing leads to the root), with a comment that reads like an
// object stream of 2^32 - 1 objects, or with an empty object stream that
// says it holds 1000000.
std::string PdfObjStmInComment();
std::string PdfEmptyObjStm();

// A root over `depth` levels of direct /Pages dictionaries that share one
// indirect /Kids array per level, `width` wide, and no page.
std::string PdfSharedKidsArrays(int depth, int width);

// A root that names one /Pages node of `keys` keys `times` times.
std::string PdfWideNodeListedOften(int keys, int times);

// A root whose kids are one indirect array of `items` references, named
// `times` times.
std::string PdfArrayKidListedOften(int items, int times);

// A damaged file (no cross-reference table) of one page and then `bytes`
// of "7 0 obj" lines.
std::string PdfObjectHeaderLines(std::size_t bytes);

// One page whose cross-reference stream holds its entries under `filters`
// /FlateDecode filters of /Predictor 12 /Columns 1048575 each.
std::string PdfPredictorChain(int filters);

// One page whose cross-reference stream is filtered by `filters` filters
// (the data under one /FlateDecode, the rest /ASCIIHexDecode of nothing
// left to do).
std::string PdfLongFilterChain(int filters);

// One page whose cross-reference stream is [/FlateDecode /ASCII85Decode]
// of `zs` "z" (four zero bytes each).
std::string PdfAscii85Bomb(std::uint64_t zs);

// One page whose page tree is in an object stream of `bytes` bytes, no
// filter on it.
std::string PdfUnfilteredObjectStream(std::size_t bytes);

// One page, the header cut off, or pushed past the first kilobyte by
// `junk` bytes of text.
std::string PdfWithoutHeader();
std::string PdfLateHeader(std::size_t junk);

// One page whose cross-reference stream is /FlateDecode `layers` times over
// and decodes to `inflated` bytes: a few kilobytes of file (two layers) for
// gigabytes of data. Its /Size is honest: the bytes after the entries are
// padding.
std::string PdfXrefStreamBomb(std::uint64_t inflated, int layers);

// One page whose cross-reference stream lists `entries` objects with
// /W [1 0 0] (one byte each, all "in use at offset 0"): little data, an
// entry per object in qpdf's memory.
std::string PdfXrefEntryBomb(std::uint32_t entries);

// One page whose newest `sections` cross-reference streams each list its
// three objects and lead, by /Prev, to an old one that lists `entries`
// objects with /W [1 1 0]: a chain of small sections in front of the one
// that would fill qpdf's memory.
std::string PdfXrefChainInFront(int sections, std::uint32_t entries);

// The same old section behind a cross-reference table of the three objects,
// whose trailer names it by /Prev or, in a hybrid file, by /XRefStm.
std::string PdfTableInFrontOfXrefStream(std::uint32_t entries, bool hybrid);

// One page whose cross-reference table is the newest of `sections` tables
// of the same three objects, each leading to the one before by /Prev.
std::string PdfLongTableChain(int sections);

// Damaged copies of a well-formed PDF `pdf`, as real files are found
// damaged.
//
// Every cross-reference table's "xref" keyword, every cross-reference
// stream's /XRef type and every startxref offset spoiled, each with as many
// bytes: the objects stay where they were, and nothing leads to them.
std::string PdfLoseCrossReference(std::string pdf);
// A comment line of `bytes` bytes (at least 2) inserted after the header
// line: every offset the file gives is that many bytes short.
std::string PdfShiftOffsets(std::string pdf, std::size_t bytes);
// The first `percent` percent of the file (rounded down): its end lost.
std::string PdfCutShort(const std::string& pdf, int percent);
// The oldest cross-reference table's first subsection, "0 N", made to read
// "1 N" over the same entries (object 0's free entry then stands for
// object 1, and every object of that subsection for the one after it), a
// known writer's fault; the newer sections are left as they are.
std::string PdfOldSectionOffByOne(std::string pdf);
// One page under a cross-reference table whose subsection starts at
// object 1 although its first entry is object 0's free entry (every object
// is listed one number too high), and an update that gives the page tree
// root (and, with `catalogUpdated`, the catalogue) a second page.
std::string PdfOldTableOffByOne(bool catalogUpdated);

// Hostile to --colour. `pages` pages that all draw one content stream of
// `operators` fills (deflated), so that each page costs the whole stream.
std::string PdfColourManyOperators(int pages, int operators);
// A page drawing a form that draws the next `width` times, `depth` deep,
// and a form that draws itself.
std::string PdfColourFormFanOut(int depth, int width);
// `pages` pages that each draw their own image of `side` by `side` RGB
// samples whose data inflates to `inflated` bytes of zeros.
std::string PdfColourImageBombs(int pages, int side, std::uint64_t inflated);
// A Type 3 font of `glyphs` glyphs, each of which shows text in the font
// itself.
std::string PdfColourRecursiveType3(int glyphs);

// The two streams of a presentation of `slides` slides whose current edit
// is the last of a chain of `edits` UserEditAtoms that all name one persist
// directory of `entries` entries.
struct PptStreams
{
    std::string currentUser;
    std::string document;
};
PptStreams PptSharedDirectoryChain(int edits, int entries, int slides);

// An entry of a compound file's root: a stream, or an empty storage.
struct CompoundEntry
{
    std::string name; // ASCII
    std::string bytes;
    bool storage = false;
};

// A compound file (version 3, sectors of 512 bytes) whose root holds
// `entries`, ordered as the format orders names; streams shorter than 4096
// bytes in short sectors, as the format wants them.
std::string MakeCompoundFile(const std::vector<CompoundEntry>& entries);

// A deck holding the two streams `s`.
std::string MakeDeck(const PptStreams& s);

// The same chain, but each edit names its own directory and every
// directory starts 8 bytes after the previous one and runs to the same end:
// directories that overlap, each as long as all the others.
PptStreams PptOverlappingDirectories(int edits);
} // namespace hostile
