#pragma once

#include <cstdint>
#include <memory>

#include <qpdf/InputSource.hh>

class QPDF;

// Sends what qpdf would say about `pdf` nowhere: no info, warning or error
// reaches the terminal.
void SilenceQpdf(QPDF& pdf);

// The offset that the last "startxref" in the file's final kilobyte or so
// names (PDF white space and then digits after it), or -1 when there is none.
qpdf_offset_t FindStartXref(InputSource& source, qpdf_offset_t length);

// Counts the pages of a PDF the way the exact counter does, but only for the
// plain case, and without qpdf reading the cross-reference table: qpdf parses
// every entry of it into a map, which costs more than the rest of the count.
// Here the table entries are looked up where they stand (each is 20 bytes),
// and only the trailer, the catalogue, the page tree root and its children
// are parsed.
//
// Answers (true, with `pages`) only when the cross-reference sections are
// tables, unencrypted and well formed, every object needed is where its
// entry says, and the root's /Count holds as it must for the exact counter:
// no more than the entries in use the tables list (an object listed again
// by an update counts again), and accounted for by the root's children. Anything else gives false,
// and the caller reads the file through qpdf.
//
// `source` reads the file; `shared` is the same source, for qpdf's parser.
bool QuickCountPdfPages(InputSource& source, const std::shared_ptr<InputSource>& shared,
                        qpdf_offset_t length, std::uint32_t& pages);
