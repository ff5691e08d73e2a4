#pragma once

#include <wx/string.h>

#include "pages/file_kind.h"
#include "pdf/pdf_exact_counter.h"
#include "ppt/ppt_exact_counter.h"
#include "scan/exact_count.h"

// The exact count of a file, picked by its kind: the PowerPoint reader for
// a PPT file, the PDF reader for a PDF file. Any other kind is not counted
// (not exact, with a reason). With `sizes`, an exact count gives the pages'
// sizes too (a deck gives its slide size whether asked or not: it costs
// nothing). With `colour`, the colour of each page: a deck's slides are of
// unknown colour, as their drawing is not read. Prints nothing, throws
// nothing, and may run on several threads at once for different files.
ExactPageCount CountPagesExact(FileKind kind, const wxString& path, bool sizes = false,
                               bool colour = false);

// The same, read through a second handle on `file`, already open on `path`:
// the file is not looked up again, and what has since taken its name (or
// left it) changes nothing. The handles share a position: whoever reads
// `file` from its position afterwards rewinds it first.
ExactPageCount CountPagesExact(FileKind kind, const ReadOnlyFile& file, const wxString& path,
                               bool sizes = false, bool colour = false);
