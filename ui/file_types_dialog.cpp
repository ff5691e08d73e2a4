/*
 * Builds a grid of check boxes from kAllKinds and reads the choice back from them. Box i stands
 * for kAllKinds[i], and both lookups rely on that shared index. OK follows the ticks through
 * update events, so an empty choice can't be confirmed with it.
 */
#include "ui/file_types_dialog.h"

#include <algorithm>

#include <wx/checkbox.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "ui/leaftally_ids.h"

FileTypesDialog::FileTypesDialog(wxWindow* parent, const FormatList& formats)
    : wxDialog(parent, wxID_ANY, _("File types"))
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, wxID_ANY, _("Count the files of these types:")), 0, wxALL,
               10);
    auto* grid = new wxGridSizer(3, 4, 12);
    // Ids are handed out consecutively from here, so as many must be free as there are kinds.
    int id = ID_FILE_TYPE_FIRST;
    for (const FileKind kind : kAllKinds)
    {
        // The names are the reports' own, not translated.
        auto* box = new wxCheckBox(this, id++, KindName(kind));
        box->SetValue(std::find(formats.begin(), formats.end(), kind) != formats.end());
        grid->Add(box);
        m_boxes.push_back(box);
    }
    sizer->Add(grid, 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);
    sizer->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(sizer);
    Bind(wxEVT_UPDATE_UI, &FileTypesDialog::OnUpdateOk, this, wxID_OK);
}

// The result has the order of kAllKinds, whatever order the constructor's `formats` had.
FormatList FileTypesDialog::Chosen() const
{
    FormatList chosen;
    for (std::size_t i = 0; i < m_boxes.size(); ++i)
        if (m_boxes[i]->GetValue())
            chosen.push_back(kAllKinds[i]);
    return chosen;
}

wxCheckBox* FileTypesDialog::BoxOf(FileKind kind) const
{
    for (std::size_t i = 0; i < m_boxes.size(); ++i)
        if (kAllKinds[i] == kind)
            return m_boxes[i];
    return nullptr;
}

// wx sends this event repeatedly, so no handler is needed on the boxes themselves.
void FileTypesDialog::OnUpdateOk(wxUpdateUIEvent& event)
{
    event.Enable(std::any_of(m_boxes.begin(), m_boxes.end(),
                             [](const wxCheckBox* box) { return box->GetValue(); }));
}
