#include "pages/quiet_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int OpenRegularFileQuietly(const wxString& path, std::string& reason)
{
    // O_NONBLOCK keeps open() from waiting for a FIFO's writer; the type is
    // then checked on the descriptor itself, so nothing can be swapped in.
    const int fd = ::open(path.fn_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
    {
        reason = "cannot be opened";
        return -1;
    }
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
    {
        ::close(fd);
        reason = "not a regular file";
        return -1;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags != -1)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

DescriptorGuard::~DescriptorGuard()
{
    if (fd >= 0)
        ::close(fd);
}
