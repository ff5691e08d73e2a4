#pragma once

#include <cstdint>
#include <memory>

#include <qpdf/InputSource.hh>

class QPDF;
class PageSizeTally;

// Sends what qpdf would say about `pdf` nowhere: no info, warning or error
// reaches the terminal.
void SilenceQpdf(QPDF& pdf);

// The offset that the last "startxref" in the file's final kilobyte or so
// names (PDF white space and then digits after it), or -1 when there is none.
qpdf_offset_t FindStartXref(InputSource& source, qpdf_offset_t length);

// Counts the pages of a PDF the way the exact counter does, but only for the
// plain case, and without qpdf reading the file: qpdf parses every entry of
// a cross-reference table into a map, and spends a thousand or more
// instructions on each token of an object, which costs more than the rest
// of the count. Here the table entries are looked up where they stand (each
// is 20 bytes), and only the trailer, the catalogue, the page tree root and
// its children are read, by our own strict reader of objects; qpdf only
// decodes cross-reference and object streams.
//
// Answers (true, with `pages`) only when the cross-reference sections are
// tables or streams, unencrypted and well formed, every object needed is
// where its entry says and reads without fault, and the root's /Count
// holds as it must for the exact counter: no more than the entries in use
// the sections list (an object listed again by an update counts again), and
// accounted for by the root's children. Anything else gives false, and the
// caller reads the file through qpdf.
//
// With `sizes`, the pages' sizes are added to it by a walk of the whole
// tree (pdf_page_sizes.h), and `sized` tells whether they were. The count
// does not depend on that walk: a tree it does not read plainly (a box given
// by reference, a damaged node below the root's children) leaves `sized`
// false and the count as it is without sizes.
bool QuickCountPdfPages(InputSource& source, qpdf_offset_t length, std::uint32_t& pages,
                        PageSizeTally* sizes = nullptr, bool* sized = nullptr);
