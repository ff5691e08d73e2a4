/*
 * Fills the About box's content from fixed strings and the UTF-8 licence text, and returns it by
 * value, so each caller gets its own copy.
 */
#include "ui/about_box.h"

#include <wx/arrstr.h>

#include "ui/license_text.h"

wxAboutDialogInfo MakeAboutInfo()
{
    // None of these texts is translated.
    wxAboutDialogInfo info;
    wxArrayString developers;
    developers.Add("The LEAFTALLY developers");

    info.SetName("LEAFTALLY");
    info.SetVersion("v1.0");
    info.SetCopyright("Copyright (c) 2026 The LEAFTALLY developers");
    info.SetDevelopers(developers);
    info.SetLicence(wxString::FromUTF8(kLicenseText));
    info.SetWebSite("leaftally.example.org");
    return info;
}
