#pragma once

#include <vector>

#include <wx/dialog.h>

#include "pages/file_kind.h"

class wxCheckBox;
class wxUpdateUIEvent;

// File > File types...: a check box per format the count can take, those of
// `formats` ticked. OK is enabled while at least one is ticked.
class FileTypesDialog : public wxDialog
{
public:
    FileTypesDialog(wxWindow* parent, const FormatList& formats);

    // The ticked formats, PPT and PDF first, then the others in the order of
    // kAllKinds.
    FormatList Chosen() const;

    // The check box of `kind`, for tests; null for Other.
    wxCheckBox* BoxOf(FileKind kind) const;

private:
    void OnUpdateOk(wxUpdateUIEvent& event);

    std::vector<wxCheckBox*> m_boxes; // in the order of kAllKinds
};
