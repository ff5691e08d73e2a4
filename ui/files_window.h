#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include <wx/frame.h>
#include <wx/string.h>

class CountedFiles;
class FilesList;
class wxCheckBox;
class wxListCtrl;
class wxListEvent;
class wxPanel;
class wxStaticText;
class wxTextCtrl;

// What a column of the list shows. A new column is one more entry here and
// in the table of columns in files_window.cpp.
enum class FileColumn
{
    Type,
    Pages,
    Kb,
    Counted,
    Sizes,
    Colour,
    Path,
};

// File > Show files...: every file of the last count in a list, over the
// rows of the count's report (a virtual list: no widget holds a row), with
// a line of totals of the files shown. A click on a column's header sorts
// by it, a second reverses; the filter shows the files whose path holds its
// text, in any case; the toggle only the files that need a look. Ctrl-C
// copies the selected rows as tab-separated text with a header line, Ctrl-A
// selects every row, and a double click or Enter opens the folder of the
// file.
class FilesWindow : public wxFrame
{
public:
    // `files` (not owned) must outlive the window, or be let go of first
    // (Forget()); `folder` is the folder counted; `openFolder` opens the
    // folder of the file it is given.
    FilesWindow(wxWindow* parent, const CountedFiles& files, const wxString& folder,
                std::function<bool(const wxString&)> openFolder);

    // Shows no row and reads nothing more of the files: they are about to go.
    void Forget();

    // The columns shown, in order: Sizes only after an exact count, Colour
    // only after one that told colour pages from black-and-white ones.
    const std::vector<FileColumn>& Columns() const { return m_columns; }
    // The rows shown, in the order shown, as rows of the count.
    const std::vector<std::uint32_t>& Shown() const { return m_shown; }
    // The text of a cell of the list, as it shows it.
    wxString CellText(long item, FileColumn column) const;
    wxListCtrl* GetList() const;
    wxTextCtrl* GetFilter() const { return m_filter; }
    wxCheckBox* GetNeedsALook() const { return m_needsALook; }
    wxString TotalsText() const;

    // Sorts by `column`; the same column again reverses the order.
    void SortBy(FileColumn column);
    // The selected rows as Ctrl-C copies them: a header line, then a line a
    // row, their cells separated by tabs, lines ending in a line feed.
    wxString SelectedText() const;
    void CopySelection();
    void SelectAll();
    // Opens the folder of the file shown as `item`.
    void OpenFolderOfItem(long item);

private:
    friend class FilesList;

    void OnFilter(wxCommandEvent& event);
    void OnColumnClick(wxListEvent& event);
    void OnActivated(wxListEvent& event);
    void OnCopy(wxCommandEvent& event);
    void OnSelectAll(wxCommandEvent& event);
    // Makes the rows to show from the filter and the toggle, in the order
    // of the sort in force.
    void Refilter();
    void Sort();
    void ShowRows();
    void ShowReadError(int error) const;
    // The text of column `column` of count row `row`.
    wxString RowText(std::uint32_t row, FileColumn column) const;

    const CountedFiles* m_files;
    wxString m_folder;
    std::function<bool(const wxString&)> m_openFolder;
    std::vector<FileColumn> m_columns;
    std::vector<std::uint32_t> m_shown;
    wxPanel* m_panelForList = nullptr;
    FilesList* m_list = nullptr;
    wxTextCtrl* m_filter = nullptr;
    wxCheckBox* m_needsALook = nullptr;
    wxStaticText* m_totals = nullptr;
    // The sort in force; none until a header is clicked (the walk's order).
    bool m_sorted = false;
    FileColumn m_sortColumn = FileColumn::Path;
    bool m_descending = false;
    mutable bool m_readErrorShown = false;
};
