/*
 * Builds the text of the count's result lines and of its progress message. The PPT, PDF and
 * all-files lines take their figures straight from the counter's fields and share one formatting
 * helper; any other kind gets its figures from TotalsOf() and its name from KindName(). Nothing
 * here changes the counter.
 */
#include "count/result_lines.h"

#include <cstdint>

#include <wx/filefn.h>
#include <wx/intl.h>

#include "count/dir_traverser_counter.h"

namespace
{
// The formats are not translated: they are the program's fixed report.
wxString FormatLine(const char* format, std::uint32_t files, std::uint64_t pages, std::uint64_t kb)
{
    // The casts make each argument exactly the type that %lu and %llu name, since the fixed-width
    // types map to different built-in types from one platform to another.
    return wxString::Format(format, static_cast<unsigned long>(files),
                            static_cast<unsigned long long>(pages),
                            static_cast<unsigned long long>(kb));
}
} // namespace

wxString FormatPptLine(const wxDirTraverserCounter& c)
{
    return FormatLine("  PPT files : %lu files / %llu pages / %llu kb  ", c.m_pptFiles,
                      c.m_pptPages, c.m_pptKb);
}

wxString FormatPdfLine(const wxDirTraverserCounter& c)
{
    return FormatLine("  PDF files : %lu files / %llu pages / %llu kb  ", c.m_pdfFiles,
                      c.m_pdfPages, c.m_pdfKb);
}

wxString FormatAllLine(const wxDirTraverserCounter& c)
{
    return FormatLine("  All files : %lu files / %llu pages / %llu kb  ", c.m_files, c.m_pages,
                      c.m_kb);
}

wxString FormatKindLine(const wxDirTraverserCounter& c, FileKind kind)
{
    if (kind == FileKind::Ppt)
        return FormatPptLine(c);
    if (kind == FileKind::Pdf)
        return FormatPdfLine(c);
    const KindTotals totals = c.TotalsOf(kind);
    // The kind's name becomes part of the format itself, so it must hold no percent sign.
    const wxString format =
        wxString("  ") + KindName(kind) + " files : %lu files / %llu pages / %llu kb  ";
    return wxString::Format(format, static_cast<unsigned long>(totals.files),
                            static_cast<unsigned long long>(totals.pages),
                            static_cast<unsigned long long>(totals.kb));
}

wxString ShownName(const wxString& path)
{
    // A path with no separator comes back whole; one that ends in a separator gives an empty name.
    return path.AfterLast(wxFILE_SEP_PATH);
}

wxString FormatProgressMessage(const CountProgress& p)
{
    // The name goes in as an argument, so a percent sign in it is plain text.
    const wxString text = wxString::Format(
        "( %lu / %lu ) : %llu pages counted\n%s", static_cast<unsigned long>(p.filesDone),
        static_cast<unsigned long>(p.expected), static_cast<unsigned long long>(p.pagesSoFar),
        ShownName(p.path));
    return wxGetTranslation("Analyzing ") + text;
}
