#include "ui/open_folder.h"

#include <wx/utils.h>

bool OpenFolderOf(const wxString& file)
{
    // Explorer takes "/select," and the quoted name as one argument; a
    // file name holds no double quote on Windows.
    return wxExecute("explorer.exe /select,\"" + file + "\"", wxEXEC_ASYNC) != 0;
}
