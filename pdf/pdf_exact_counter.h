#pragma once

#include <wx/string.h>

#include "files/read_only_file.h"
#include "scan/exact_count.h"

// Counts the pages of the PDF file at `path` through its document catalogue:
// the /Count of the page tree root when it is no more than the objects the
// file lists in use and the root's own children agree with it, otherwise a
// walk of the whole tree. Damaged cross-reference tables and trailers are
// repaired where that is possible. Not exact when the file cannot be opened,
// is no PDF, needs a password, has no readable page tree, a tree that loops,
// lists a node twice, holds no pages or more pages than the file has
// objects, or would make qpdf decode or keep more than a bound allows ("too
// large to read exactly"). Work and memory are bounded by the file's size.
//
// With `sizes`, an exact count also gives the pages' sizes (pdf_page_sizes.h);
// with `colour`, the colour of each page (pdf_page_colours.h), and the sizes
// split by colour when both are asked for.
//
// Prints nothing, throws nothing, and may run on several threads at once for
// different files.
ExactPageCount CountPdfPagesExact(const wxString& path, bool sizes = false, bool colour = false);

// The same, read through `file`, already open on `path` (which names it in
// what qpdf says and is not opened again).
ExactPageCount CountPdfPagesExact(ReadOnlyFile file, const wxString& path, bool sizes = false,
                                  bool colour = false);
