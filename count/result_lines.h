#pragma once

#include <wx/string.h>

class wxDirTraverserCounter;

// The three result lines of the main window, written from a visitor's
// counters: files, pages and kilobytes for PPT, for PDF and for both.
wxString FormatPptLine(const wxDirTraverserCounter& counter);
wxString FormatPdfLine(const wxDirTraverserCounter& counter);
wxString FormatAllLine(const wxDirTraverserCounter& counter);
