/*
 * Shows the counted files in a virtual list that can be filtered, sorted, copied and used to open
 * a file's folder. The list holds no texts: m_shown maps its items to rows of the CountedFiles,
 * and cells are fetched as they are drawn. Refilter() rebuilds m_shown, Sort() reorders it, and
 * ShowRows() then has to bring list, selection and totals into line. Type, pages and kb come from
 * entries in reach, the other columns from texts that must be read and can fail. The files are
 * borrowed, so Forget() has to be called before they go away.
 */
#include "ui/files_window.h"

#include <algorithm>
#include <numeric>
#include <string>

#include <wx/accel.h>
#include <wx/checkbox.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/intl.h>
#include <wx/listctrl.h>
#include <wx/log.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "count/counted_files.h"
#include "count/report_rows.h"
#include "files/read_only_file.h"
#include "ui/leaftally_ids.h"

namespace
{
// What the list needs to know of a column. The title is the untranslated text, which has to pass
// through wxGetTranslation() before it is shown.
struct ColumnInfo
{
    FileColumn column;
    const char* title;
    int width;
    wxListColumnFormat format;
};

// The columns in the order shown. The titles go through _() where the
// list is made.
const ColumnInfo kColumns[] = {
    {FileColumn::Type, wxTRANSLATE("Type"), 50, wxLIST_FORMAT_LEFT},
    {FileColumn::Pages, wxTRANSLATE("Pages"), 70, wxLIST_FORMAT_RIGHT},
    {FileColumn::Kb, wxTRANSLATE("kb"), 80, wxLIST_FORMAT_RIGHT},
    {FileColumn::Counted, wxTRANSLATE("Counted"), 220, wxLIST_FORMAT_LEFT},
    {FileColumn::Sizes, wxTRANSLATE("Sizes"), 140, wxLIST_FORMAT_LEFT},
    {FileColumn::Colour, wxTRANSLATE("Colour"), 120, wxLIST_FORMAT_LEFT},
    {FileColumn::Path, wxTRANSLATE("Path"), 260, wxLIST_FORMAT_LEFT},
};

// The first column is the fallback for a value without an entry, so the reference returned is
// always valid.
const ColumnInfo& InfoOf(FileColumn column)
{
    for (const ColumnInfo& info : kColumns)
        if (info.column == column)
            return info;
    return kColumns[0];
}

// The cast matters where char is signed: bytes from 0x80 up would be negative there and pass as
// ASCII. Empty text counts as ASCII.
bool IsAscii(const std::string& text)
{
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// Changes A to Z and nothing else, independent of the locale; bytes of multi-byte characters pass
// through untouched.
std::string AsciiLower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Whether `path` (report bytes) holds `lowered`, in any case: byte by byte
// where both are ASCII, through wx's case folding otherwise.
bool PathHolds(const std::string& path, const std::string& loweredUtf8, const wxString& lowered,
               bool asciiFilter)
{
    // The quick way needs both sides to be ASCII. For a path with other bytes even an ASCII filter
    // goes through the conversion, which costs a new wxString for each path.
    if (asciiFilter && IsAscii(path))
        return AsciiLower(path).find(loweredUtf8) != std::string::npos;
    return PathFromBytes(path).Lower().Contains(lowered);
}
} // namespace

// The list itself: asks the window for the text of the cells it draws, and
// keeps the row it read last, since it asks for each of a row's cells in
// turn.
class FilesList : public wxListCtrl
{
public:
    // The list is created as a child of the owner's panel, so m_panelForList must be set before
    // this runs.
    explicit FilesList(FilesWindow* owner)
        : wxListCtrl(owner->m_panelForList, ID_FILES_LIST, wxDefaultPosition, wxDefaultSize,
                     wxLC_REPORT | wxLC_VIRTUAL | wxLC_HRULES | wxLC_VRULES),
          m_owner(owner)
    {
    }

    wxString OnGetItemText(long item, long column) const override
    {
        // `column` is a position among the columns present, not a FileColumn value: Sizes and
        // Colour may be left out, which moves Path to the left.
        if (item < 0 || column < 0 || static_cast<std::size_t>(column) >= m_owner->m_columns.size())
            return wxString();
        return m_owner->CellText(item, m_owner->m_columns[static_cast<std::size_t>(column)]);
    }

    // The text read last, and of which count row.
    mutable std::uint32_t m_cachedRow = UINT32_MAX;
    // Mutable because wx asks for texts through a const method. The content counts only while
    // m_cachedRow names its row; UINT32_MAX means that nothing is held.
    mutable CountedFileText m_cached;

private:
    FilesWindow* m_owner;
};

// `files` is kept by address, not copied. `openFolder` may be empty; otherwise it gets the full
// path of a file and returns whether its folder could be opened.
FilesWindow::FilesWindow(wxWindow* parent, const CountedFiles& files, const wxString& folder,
                         std::function<bool(const wxString&)> openFolder)
    : wxFrame(parent, wxID_ANY, _("Files counted"), wxDefaultPosition, wxSize(820, 420),
              wxDEFAULT_FRAME_STYLE | wxFRAME_FLOAT_ON_PARENT, "files"),
      m_files(&files), m_folder(folder), m_openFolder(std::move(openFolder))
{
    // Sizes and Colour appear only if the count collected them. Without both, five columns remain
    // and Path is at index 4 instead of 6.
    for (const ColumnInfo& info : kColumns)
        if ((info.column != FileColumn::Sizes || files.Exact()) &&
            (info.column != FileColumn::Colour || files.Colour()))
            m_columns.push_back(info.column);

    m_panelForList = new wxPanel(this);
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    top->Add(new wxStaticText(m_panelForList, wxID_ANY, _("Path contains:")), 0,
             wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    m_filter = new wxTextCtrl(m_panelForList, ID_FILES_FILTER);
    top->Add(m_filter, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 10);
    m_needsALook =
        new wxCheckBox(m_panelForList, ID_FILES_NEEDS_A_LOOK, _("Only files that need a look"));
    top->Add(m_needsALook, 0, wxALIGN_CENTER_VERTICAL);

    // Comes after m_columns and the panel are set, since the list uses both through its owner.
    m_list = new FilesList(this);
    for (std::size_t i = 0; i < m_columns.size(); ++i)
    {
        const ColumnInfo& info = InfoOf(m_columns[i]);
        // kColumns merely marks its titles for translation; the lookup happens here, when the
        // window is made.
        m_list->AppendColumn(wxGetTranslation(info.title), info.format, info.width);
    }
    m_totals = new wxStaticText(m_panelForList, ID_FILES_TOTALS, wxEmptyString);

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(top, 0, wxEXPAND | wxALL, 5);
    sizer->Add(m_list, 1, wxEXPAND | wxLEFT | wxRIGHT, 5);
    sizer->Add(m_totals, 0, wxEXPAND | wxALL, 5);
    m_panelForList->SetSizer(sizer);

    m_filter->Bind(wxEVT_TEXT, &FilesWindow::OnFilter, this);
    m_needsALook->Bind(wxEVT_CHECKBOX, &FilesWindow::OnFilter, this);
    m_list->Bind(wxEVT_LIST_COL_CLICK, &FilesWindow::OnColumnClick, this);
    m_list->Bind(wxEVT_LIST_ITEM_ACTIVATED, &FilesWindow::OnActivated, this);
    Bind(wxEVT_MENU, &FilesWindow::OnCopy, this, wxID_COPY);
    Bind(wxEVT_MENU, &FilesWindow::OnSelectAll, this, wxID_SELECTALL);
    // The shortcuts arrive as menu events with these ids, although the window has no menu; the two
    // Bind() calls above receive them.
    wxAcceleratorEntry shortcuts[] = {
        {wxACCEL_CTRL, 'C', wxID_COPY},
        {wxACCEL_CTRL, 'A', wxID_SELECTALL},
    };
    SetAcceleratorTable(wxAcceleratorTable(WXSIZEOF(shortcuts), shortcuts));

    // The first fill reads the filter and the check box and writes to the list and the totals, so
    // all four must exist by now.
    Refilter();
    m_list->SetFocus();
}

wxListCtrl* FilesWindow::GetList() const
{
    return m_list;
}

// Cuts the window off from the files while it stays open. The pointer goes first, so that a
// repaint caused by the calls below already finds nothing to read; the other methods test it for
// null.
void FilesWindow::Forget()
{
    m_files = nullptr;
    m_shown.clear();
    m_list->SetItemCount(0);
    m_list->m_cachedRow = UINT32_MAX;
    m_list->Refresh();
}

// `row` is an index into the counted files, not a list item; CellText() translates from one to the
// other.
wxString FilesWindow::RowText(std::uint32_t row, FileColumn column) const
{
    if (!m_files || row >= m_files->Size())
        return wxString();
    const CountedFileEntry& entry = m_files->Entry(row);
    // These three come straight from the entry, so a list scrolled or sorted by them needs no text
    // to be read.
    switch (column)
    {
    case FileColumn::Type:
        return FileTypeName(entry.Kind());
    case FileColumn::Pages:
        return wxString::Format("%lu", static_cast<unsigned long>(entry.pages));
    case FileColumn::Kb:
        return wxString::Format("%lu", static_cast<unsigned long>(entry.kb));
    default:
        break;
    }
    // Drawing one line asks for up to four text columns of the same row, and this makes that a
    // single read. The row number is stored after the read has succeeded, so a failed row is not
    // taken for a cached one.
    if (m_list->m_cachedRow != row)
    {
        int error = 0;
        if (!m_files->Read(row, m_list->m_cached, error))
        {
            ShowReadError(error);
            return wxString();
        }
        m_list->m_cachedRow = row;
    }
    const CountedFileText& text = m_list->m_cached;
    switch (column)
    {
    case FileColumn::Counted:
        return wxString::FromUTF8(text.counted);
    case FileColumn::Sizes:
        return wxString::FromUTF8(text.sizes);
    case FileColumn::Colour:
        return wxString::FromUTF8(text.colour);
    case FileColumn::Path:
        return PathFromBytes(text.path);
    default:
        return wxString();
    }
}

// The list may ask for an item that a narrower filter has just removed; it gets empty text.
wxString FilesWindow::CellText(long item, FileColumn column) const
{
    if (item < 0 || static_cast<std::size_t>(item) >= m_shown.size())
        return wxString();
    return RowText(m_shown[static_cast<std::size_t>(item)], column);
}

void FilesWindow::ShowReadError(int error) const
{
    // Logged once, and shown when the program is next idle: the list asks
    // for its texts while it paints, when no dialog may wait for the user.
    if (m_readErrorShown)
        return;
    // Never reset, so a window reports one read error in its lifetime, even if later ones have
    // another cause.
    m_readErrorShown = true;
    wxLogError(_("The list of files could not be read: %s"),
               wxString::FromUTF8(SystemErrorText(error)));
}

void FilesWindow::OnFilter(wxCommandEvent&)
{
    Refilter();
}

// Starts over from all rows instead of narrowing m_shown, because a filter made shorter has to
// bring rows back. They are added in ascending order, before any sorting.
void FilesWindow::Refilter()
{
    m_shown.clear();
    // With the files forgotten, the list and the totals still have to be brought to zero.
    if (!m_files)
    {
        ShowRows();
        return;
    }
    const bool needsALook = m_needsALook->GetValue();
    const wxString filter = m_filter->GetValue().Lower();
    const std::size_t rows = m_files->Size();
    // Without a filter the entries are enough, and no path has to be read.
    if (filter.empty())
    {
        for (std::size_t row = 0; row < rows; ++row)
            if (!needsALook || m_files->Entry(row).NeedsALook())
                m_shown.push_back(static_cast<std::uint32_t>(row));
    }
    else
    {
        // The filter is prepared once, in both forms PathHolds() may need, rather than again for
        // each row.
        const std::string loweredUtf8 = filter.utf8_string();
        const bool asciiFilter = IsAscii(loweredUtf8);
        int error = 0;
        const bool read = m_files->ForEachRow(
            [&](std::size_t row, const CountedFileText& text)
            {
                // The check on the entry comes first, as it spares the path comparison for rows
                // that are out anyway.
                if ((!needsALook || m_files->Entry(row).NeedsALook()) &&
                    PathHolds(text.path, loweredUtf8, filter, asciiFilter))
                    m_shown.push_back(static_cast<std::uint32_t>(row));
            },
            error);
        // Rows found before the failure stay in m_shown and are displayed.
        if (!read)
            ShowReadError(error);
    }
    // New rows arrive in file order, so the chosen sorting has to be applied again after each
    // change of the filter.
    if (m_sorted)
        Sort();
    ShowRows();
}

// A second click on the same column turns the order round; another column starts ascending. Pages,
// Pages, Path gives pages ascending, pages descending, then path ascending.
void FilesWindow::SortBy(FileColumn column)
{
    if (m_sorted && m_sortColumn == column)
    {
        m_descending = !m_descending;
    }
    else
    {
        m_sorted = true;
        m_sortColumn = column;
        m_descending = false;
    }
    Sort();
    ShowRows();
}

void FilesWindow::Sort()
{
    if (!m_files)
        return;
    const CountedFiles& files = *m_files;
    const bool descending = m_descending;
    // Stable, so that files that compare the same keep the walk's order,
    // either way round.
    const auto sortBy = [&](auto key)
    {
        // Descending swaps the operands instead of reversing the result, which would also turn
        // round rows that are equal. If rows 0, 1 and 2 have 5, 7 and 5 pages, descending gives 1,
        // 0, 2.
        std::stable_sort(m_shown.begin(), m_shown.end(),
                         [&](std::uint32_t a, std::uint32_t b)
                         { return descending ? key(b) < key(a) : key(a) < key(b); });
    };
    // Keys found in the entries are sorted at once. Type compares the stored kind values, not the
    // names shown.
    switch (m_sortColumn)
    {
    case FileColumn::Type:
        sortBy([&](std::uint32_t row) { return files.Entry(row).kind; });
        return;
    case FileColumn::Pages:
        sortBy([&](std::uint32_t row) { return files.Entry(row).pages; });
        return;
    case FileColumn::Kb:
        sortBy([&](std::uint32_t row) { return files.Entry(row).kb; });
        return;
    default:
        break;
    }
    // ForEachRow() passes over all rows, shown or not. A flag per row answers whether one is shown
    // without a search through m_shown.
    std::vector<bool> wanted(files.Size(), false);
    for (std::uint32_t row : m_shown)
        wanted[row] = true;
    const FileColumn column = m_sortColumn;
    int error = 0;
    if (column == FileColumn::Colour)
    {
        // By the colour pages, as numbers; a file of unknown colour before
        // one of none (an empty file's colour is known: it has none), so
        // that the two kinds of 0 stay apart.
        std::vector<std::uint64_t> counts(files.Size(), 0);
        const bool read = files.ForEachRow(
            [&](std::size_t row, const CountedFileText& text)
            {
                // The known counts are moved up by one to free 0 for unknown: unknown is 0, no
                // colour pages is 1, three colour pages are 4. Widening to 64 bits first keeps the
                // addition from overflowing.
                if (wanted[row])
                    counts[row] = text.colourKnown || files.Entry(row).pages == 0
                                      ? std::uint64_t{text.colourPages} + 1
                                      : 0;
            },
            error);
        if (!read)
        {
            // Leaves before sorting, so m_shown keeps its previous order rather than one made from
            // incomplete keys.
            ShowReadError(error);
            return;
        }
        sortBy([&](std::uint32_t row) { return counts[row]; });
        return;
    }
    // The texts of the rows shown, held while they are sorted.
    std::vector<std::string> keys(files.Size());
    const bool read = files.ForEachRow(
        [&](std::size_t row, const CountedFileText& text)
        {
            // Rows filtered out keep an empty key, so their texts take no memory.
            if (!wanted[row])
                return;
            keys[row] = column == FileColumn::Counted ? text.counted
                        : column == FileColumn::Sizes ? text.sizes
                                                      : text.path;
        },
        error);
    if (!read)
    {
        ShowReadError(error);
        return;
    }
    // The return type is spelled out because a lambda would otherwise return a copy of the string
    // for each comparison. The order is by bytes: "B.pdf" comes before "a.pdf", as B is 0x42 and a
    // is 0x61.
    sortBy([&](std::uint32_t row) -> const std::string& { return keys[row]; });
}

// Must follow every change of m_shown, since the list knows no more than a number of items.
void FilesWindow::ShowRows()
{
    m_list->m_cachedRow = UINT32_MAX;
    m_list->SetItemCount(static_cast<long>(m_shown.size()));
    // The selection named items of the rows shown before.
    if (!m_shown.empty())
        m_list->SetItemState(-1, 0, wxLIST_STATE_SELECTED);
    m_list->Refresh();
    m_totals->SetLabel(TotalsText());
}

// Sums the rows shown, while the second number counts all files: with 3 of 10 files shown, the
// pages and kb are those of the 3. The sums are 64 bits wide so that many large files don't
// overflow them.
wxString FilesWindow::TotalsText() const
{
    std::uint64_t pages = 0;
    std::uint64_t kb = 0;
    if (m_files)
        for (std::uint32_t row : m_shown)
        {
            pages += m_files->Entry(row).pages;
            kb += m_files->Entry(row).kb;
        }
    const unsigned long long all = m_files ? m_files->Size() : 0;
    // The casts match %llu, as std::uint64_t is unsigned long on some platforms.
    return wxString::Format(_("%llu of %llu files / %llu pages / %llu kb"),
                            static_cast<unsigned long long>(m_shown.size()), all,
                            static_cast<unsigned long long>(pages),
                            static_cast<unsigned long long>(kb));
}

// wx reports column -1 for a click on the header beyond the last column.
void FilesWindow::OnColumnClick(wxListEvent& event)
{
    const long column = event.GetColumn();
    if (column >= 0 && static_cast<std::size_t>(column) < m_columns.size())
        SortBy(m_columns[static_cast<std::size_t>(column)]);
}

// Gives tab-separated lines with the translated titles first, ready to paste into a spreadsheet.
// The columns and the order of rows are those on screen.
wxString FilesWindow::SelectedText() const
{
    wxString text;
    for (std::size_t i = 0; i < m_columns.size(); ++i)
        text += (i ? "\t" : "") + wxGetTranslation(InfoOf(m_columns[i]).title);
    text += "\n";
    // The search begins before the first item with -1 and goes on from the item found last, until
    // -1 says there are no more.
    for (long item = m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); item != -1;
         item = m_list->GetNextItem(item, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
    {
        for (std::size_t i = 0; i < m_columns.size(); ++i)
        {
            wxString cell = CellText(item, m_columns[i]);
            // A tab or line break in a name would split the row.
            cell.Replace("\t", " ");
            cell.Replace("\r", " ");
            cell.Replace("\n", " ");
            text += (i ? "\t" : "") + cell;
        }
        text += "\n";
    }
    return text;
}

void FilesWindow::CopySelection()
{
    // With nothing selected the clipboard keeps what it had, instead of getting a lone header
    // line.
    if (m_list->GetSelectedItemCount() == 0)
        return;
    // The locker opens the clipboard and closes it on leaving the function; it tests false if the
    // clipboard could not be opened.
    wxClipboardLocker locker;
    if (!locker)
        return;
    // The clipboard takes ownership of the data object, so it is not deleted here.
    wxTheClipboard->SetData(new wxTextDataObject(SelectedText()));
    // Asks for the text to stay available after the program has ended.
    wxTheClipboard->Flush();
}

void FilesWindow::SelectAll()
{
    if (!m_shown.empty())
        m_list->SetItemState(-1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
}

// The window's accelerator table takes Ctrl+C before the text control sees it, so the handler has
// to pass it on.
void FilesWindow::OnCopy(wxCommandEvent&)
{
    // In the filter, the shortcuts are the text's own.
    if (FindFocus() == m_filter)
        m_filter->Copy();
    else
        CopySelection();
}

void FilesWindow::OnSelectAll(wxCommandEvent&)
{
    if (FindFocus() == m_filter)
        m_filter->SelectAll();
    else
        SelectAll();
}

void FilesWindow::OnActivated(wxListEvent& event)
{
    OpenFolderOfItem(event.GetIndex());
}

// The item is checked again because the files may have been forgotten. m_shown then turns it into
// the row whose path is wanted.
void FilesWindow::OpenFolderOfItem(long item)
{
    if (!m_files || item < 0 || static_cast<std::size_t>(item) >= m_shown.size())
        return;
    wxString path;
    int error = 0;
    if (!m_files->FullPath(m_shown[static_cast<std::size_t>(item)], path, error))
    {
        ShowReadError(error);
        return;
    }
    // An empty function means that there is nothing to open with, which is not reported as an
    // error.
    if (m_openFolder && !m_openFolder(path))
        wxLogError(_("The folder of '%s' could not be opened"), path);
}
