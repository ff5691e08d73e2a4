#include "files/replacing_write.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace
{
// The folder part of `path` as the system's bytes: what comes before its
// last '/', or "." for a bare name.
std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

bool WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty())
    {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}
} // namespace

int WriteReplacing(const wxString& path, ByteSource& source)
{
    const wxCharBuffer name = path.fn_str();
    const std::string target(name.data(), name.length());
    if (target.empty())
        return ENOENT;
    // A short name of our own in the same folder, so that the rename stays
    // on one file system and never meets the length limit of a long name.
    std::string temporary = FolderOf(target) + "/.leaftally-XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return errno;

    int error = 0;
    for (std::string_view block;;)
    {
        if (!source.NextBlock(block, error))
        {
            // A source that failed without a reason must still fail the write.
            if (error == 0)
                error = EIO;
            break;
        }
        if (block.empty())
            break;
        if (!WriteAll(fd, block))
        {
            error = errno;
            break;
        }
    }
    // mkstemp() gives the owner alone access; a report is as readable as any
    // file the user makes. The umask is read back the only way there is.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    if (error == 0 && ::fchmod(fd, 0666 & ~mask) != 0)
        error = errno;
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && ::rename(temporary.c_str(), target.c_str()) != 0)
        error = errno;
    if (error != 0)
        ::unlink(temporary.c_str());
    return error;
}
