#include "cli/file_names.h"

#include <clocale>

#include <wx/defs.h>
#include <wx/fontmap.h>
#include <wx/intl.h>
#include <wx/strconv.h>
#include <wx/utils.h>

void SetUpFileNames()
{
    std::setlocale(LC_ALL, "");

    // G_FILENAME_ENCODING exists to name the encoding of file names; its
    // first entry counts, "@locale" meaning the locale's.
    wxString encoding;
    wxGetEnv("G_FILENAME_ENCODING", &encoding);
    encoding = encoding.BeforeFirst(',');
    if (encoding.CmpNoCase("@locale") == 0)
        encoding.clear();
    encoding.MakeUpper();

    if (encoding.empty())
    {
        // A locale other than plain ASCII names the encoding; else UTF-8.
        encoding = wxLocale::GetSystemEncodingName().Upper();
        if (!encoding.empty() &&
            wxFontMapperBase::GetEncodingFromName(encoding) == wxFONTENCODING_DEFAULT)
            encoding.clear();
        if (encoding.empty())
            encoding = "UTF-8";
    }

    // Lives as long as the program: wx keeps a pointer to it.
    static wxConvBrokenFileNames conversion(encoding);
    wxConvFileName = &conversion;
}
