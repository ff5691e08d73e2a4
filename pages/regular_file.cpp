#include "pages/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/filefn.h>
#include <wx/intl.h>
#include <wx/log.h>

bool OpenRegularFile(const wxString& path, wxFile& file)
{
    if (file.IsOpened())
        file.Close();

    // O_NONBLOCK keeps open() from waiting for a FIFO's writer; it changes
    // nothing for regular files, whose reads never block.
    const int fd = ::open(path.fn_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
    {
        wxLogSysError(_("can't open file '%s'"), path);
        return false;
    }

    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
    {
        ::close(fd);
        return false;
    }

    const int flags = ::fcntl(fd, F_GETFL);
    if (flags != -1)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);

    file.Attach(fd);
    return true;
}
