#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <qpdf/InputSource.hh>

// Rebuilds the cross-reference section of a damaged PDF (one whose
// startxref, table or offsets are wrong, or whose end is cut off) from the
// objects found in the file, so that qpdf reads that instead of rebuilding
// one itself.
//
// qpdf's own rebuild tokenises the file line by line, image data included;
// this scan looks at line starts too, but steps over each stream whose
// direct /Length leads to its "endstream", so a file of large images costs
// a few reads per object instead of a pass over every byte. It also decodes
// each object stream it finds (as long as the decode budget of the thread,
// pdf_decode_bound.h, leaves qpdf enough to decode them again) and lists
// the objects inside, which qpdf's rebuild does not do: a page tree kept in
// object streams survives the loss of the cross-reference stream that
// listed it. The last cross-reference stream found is named as the
// section's /Prev, for what the scan could not read.
//
// On Rebuilt, `section` receives the bytes to append to the file, `length`
// bytes long: a cross-reference stream of the objects found (the last of
// each number, at the top level or in the last object stream holding it),
// whose /Root, /Info, /ID and /Encrypt come from the last trailer found,
// else from the last cross-reference stream, else /Root names the last
// catalogue. The object streams of an encrypted file are not decoded.
// `pageObjects` receives how many of those objects are pages (/Type /Page),
// or -1 when an object stream could not be read and some are unknown.
//
// `source` reads the file; `shared` is the same source, for qpdf's parser.
enum class Rebuild
{
    Rebuilt,
    // Encrypted without an /ID in the trailer found: qpdf needs both to
    // decrypt, and its own repair may find them.
    LeftToQpdf,
    // No trailer and no catalogue: qpdf's repair, which looks for a
    // trailer the same way, would find none either.
    NothingFound,
};
Rebuild RebuildCrossReference(InputSource& source, const std::shared_ptr<InputSource>& shared,
                              qpdf_offset_t length, std::string& section,
                              std::int64_t& pageObjects);
