#pragma once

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
// a few reads per object instead of a pass over every byte. It also points
// qpdf at the last cross-reference stream it finds (/XRefStm), through
// which the objects in object streams are found, which qpdf's rebuild does
// not do.
//
// On Rebuilt, `section` receives the bytes to append to the file, `length`
// bytes long: a cross-reference table of the objects found (the last of
// each number), and a trailer whose /Root, /Info and /ID come from the last
// trailer found, else from the last cross-reference stream, else /Root
// names the last catalogue.
//
// `source` reads the file; `shared` is the same source, for qpdf's parser.
enum class Rebuild
{
    Rebuilt,
    // Encrypted: qpdf needs the encryption dictionary as it was, and its own
    // repair may do.
    LeftToQpdf,
    // No trailer and no catalogue: qpdf's repair, which looks for a
    // trailer the same way, would find none either.
    NothingFound,
};
Rebuild RebuildCrossReference(InputSource& source, const std::shared_ptr<InputSource>& shared,
                              qpdf_offset_t length, std::string& section);
