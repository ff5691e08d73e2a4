#include "pages/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <wx/filefn.h>
#include <wx/intl.h>
#include <wx/log.h>

namespace
{
bool Fail(const wxString& path, int code, int* error)
{
    if (error)
        *error = code;
    else if (code != 0)
    {
        errno = code;
        wxLogSysError(_("can't open file '%s'"), path);
    }
    return false;
}
// Looks at what `name` is before anything else is done with it: true for a
// regular file (or a link to one), whose details land in `info`.
bool StatRegular(const wxString& path, const char* name, struct stat& info, int* error)
{
    if (::stat(name, &info) != 0)
        return Fail(path, errno, error);
    if (!S_ISREG(info.st_mode))
        return Fail(path, 0, error);
    return true;
}
} // namespace

bool OpenRegularFile(const wxString& path, wxFile& file, std::int64_t* length, int* error)
{
    if (file.IsOpened())
        file.Close();

    const wxCharBuffer name = path.fn_str();
    struct stat info;
    if (!StatRegular(path, name, info, error))
        return false;

    // O_NONBLOCK keeps open() from waiting for a FIFO's writer should one
    // have taken the file's place since the stat; it changes nothing for a
    // regular file, whose reads never block.
    const int fd = ::open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return Fail(path, errno, error);
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
    {
        ::close(fd);
        return Fail(path, 0, error);
    }

    file.Attach(fd);
    if (length)
        *length = static_cast<std::int64_t>(info.st_size);
    return true;
}

bool ProbeRegularFile(const wxString& path, std::int64_t* length, int* error)
{
    const wxCharBuffer name = path.fn_str();
    struct stat info;
    if (!StatRegular(path, name, info, error))
        return false;
    if (::access(name, R_OK) != 0)
        return Fail(path, errno, error);
    if (length)
        *length = static_cast<std::int64_t>(info.st_size);
    return true;
}

bool CheckReadable(const wxString& path, int* error)
{
    const wxCharBuffer name = path.fn_str();
    if (::access(name, R_OK) == 0)
        return true;
    const int accessError = errno;
    // Only a regular file is worth a message; the type is looked at on this
    // rare path alone.
    struct stat info;
    if (::stat(name, &info) != 0)
        return Fail(path, errno, error);
    return Fail(path, S_ISREG(info.st_mode) ? accessError : 0, error);
}
