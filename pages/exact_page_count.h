#pragma once

#include <cstdint>
#include <string>

#include <wx/string.h>

// The outcome of an exact count: either the figure the document's own
// structure gives, or why it could not be read that way (the caller then falls
// back on the raw-byte estimate).
struct ExactPageCount
{
    bool exact = false;      // true: `pages` was read from the document's own structure
    std::uint32_t pages = 0; // meaningful only when exact
    std::string reason;      // when !exact: one short lower-case line for the user
};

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
// Prints nothing, throws nothing, and may run on several threads at once for
// different files.
ExactPageCount CountPdfPagesExact(const wxString& path);

// Counts the slides of the PowerPoint 97-2003 file at `path` by following its
// current edit to the slide list of the document (hidden slides count, notes
// pages do not). Not exact when the file cannot be opened, is no compound file
// with a presentation stream, is encrypted or its records do not hold together.
//
// Prints nothing, throws nothing, and may run on several threads at once for
// different files.
ExactPageCount CountPptSlidesExact(const wxString& path);
