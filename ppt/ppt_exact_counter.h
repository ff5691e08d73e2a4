#pragma once

#include <wx/string.h>

#include "files/read_only_file.h"
#include "scan/exact_count.h"

// Counts the slides of the PowerPoint 97-2003 file at `path` by following its
// current edit to the slide list of the document (hidden slides count, notes
// pages do not). Not exact when the file cannot be opened, is no compound file
// with a presentation stream, is encrypted or its records do not hold together.
//
// Prints nothing, throws nothing, and may run on several threads at once for
// different files.
ExactPageCount CountPptSlidesExact(const wxString& path);

// The same, read through `file`, already open on `path` (which is not opened
// again).
ExactPageCount CountPptSlidesExact(ReadOnlyFile file, const wxString& path);
