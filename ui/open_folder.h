#pragma once

#include <wx/string.h>

// Opens the folder that holds `file` in the system's file manager: on
// Windows Explorer with the file selected, elsewhere what xdg-open starts
// for a folder. Returns whether it could be started; it runs on its own.
// One implementation per platform (open_folder_posix.cpp,
// open_folder_win.cpp).
bool OpenFolderOf(const wxString& file);
