/*
 * Connects ReadOnlyFile to wxFile and to wx's log: each function runs one ReadOnlyFile check and
 * sends its failure through Fail(), which either stores the code or logs it.
 */
#include "files/regular_file.h"

#include <wx/intl.h>
#include <wx/log.h>

#include "files/read_only_file.h"

namespace
{
bool Fail(const wxString& path, int code, int* error)
{
    if (error)
        *error = code;
    else if (code != 0)
    {
        // wxLogSysError() takes the system's last error, which later calls may have changed, so
        // the saved code is put back first.
        SetLastSystemError(code);
        wxLogSysError(_("can't open file '%s'"), path);
    }
    return false;
}
} // namespace

bool OpenRegularFile(const wxString& path, wxFile& file, std::int64_t* length, int* error)
{
    if (file.IsOpened())
        file.Close();

    ReadOnlyFile opened;
    std::string reason;
    int code = 0;
    if (!opened.Open(path, reason, &code, length))
        return Fail(path, code, error);
    // Release() hands over ownership; otherwise `opened` would close the descriptor that `file`
    // now uses.
    file.Attach(opened.Release());
    return true;
}

bool ProbeRegularFile(const wxString& path, std::int64_t* length, int* error)
{
    int code = 0;
    if (ReadOnlyFile::Probe(path, length, code))
        return true;
    return Fail(path, code, error);
}

bool CheckReadable(const wxString& path, int* error)
{
    int code = 0;
    if (ReadOnlyFile::MayRead(path, code))
        return true;
    return Fail(path, code, error);
}
