#pragma once

#include <wx/string.h>

#include "pages/file_kind.h"

class wxDirTraverserCounter;
struct CountProgress;

// The three result lines of the main window, written from a visitor's
// counters: files, pages and kilobytes for PPT, for PDF and for both.
wxString FormatPptLine(const wxDirTraverserCounter& counter);
wxString FormatPdfLine(const wxDirTraverserCounter& counter);
wxString FormatAllLine(const wxDirTraverserCounter& counter);
// The same line for any kind counted: "  PPTX files : ..." (the PPT and PDF
// lines for those two).
wxString FormatKindLine(const wxDirTraverserCounter& counter, FileKind kind);

// The name of a file as the progress shows it: the text after the last
// separator of its path.
wxString ShownName(const wxString& path);

// The progress text for the file about to be counted: "Analyzing ", then
// "( done / total ) : pages pages counted" and, on a second line, its name.
wxString FormatProgressMessage(const CountProgress& progress);
