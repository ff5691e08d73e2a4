#include "ui/open_folder.h"

#include <wx/filename.h>
#include <wx/utils.h>

bool OpenFolderOf(const wxString& file)
{
    // Given as its own argument, so that no character of the name is read
    // by a shell.
    const wxString folder = wxFileName(file).GetPath(wxPATH_GET_VOLUME);
    const wxString program = "xdg-open";
    const wchar_t* argv[] = {program.wc_str(), folder.wc_str(), nullptr};
    return wxExecute(argv, wxEXEC_ASYNC) != 0;
}
