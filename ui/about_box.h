#pragma once

#include <wx/aboutdlg.h>

// The content of the About box; the same every time it is shown.
wxAboutDialogInfo MakeAboutInfo();
