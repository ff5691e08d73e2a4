#include "files/read_only_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace
{
bool Fail(std::string& reason, int* error, int code)
{
    if (error)
        *error = code;
    reason = code == 0 ? "not a regular file" : "cannot be opened";
    return false;
}
} // namespace

const int kAccessDeniedError = EACCES;
const int kNotRegularFileError = EINVAL;
const int kOutOfMemoryError = ENOMEM;

void SetLastSystemError(int error)
{
    errno = error;
}

bool ReadOnlyFile::Open(const wxString& path, std::string& reason, int* error, std::int64_t* length)
{
    Close();
    // The type is looked at before anything is opened: opening a FIFO
    // disturbs its writer and opening a block device may set up hardware.
    const wxCharBuffer name = path.fn_str();
    struct stat info;
    if (::stat(name, &info) != 0)
        return Fail(reason, error, errno);
    if (!S_ISREG(info.st_mode))
        return Fail(reason, error, 0);
    // O_NONBLOCK keeps open() from waiting for a FIFO's writer should one
    // have taken the file's place since; the type is then checked on the
    // descriptor itself, so nothing can be swapped in. The descriptor is
    // kept only on a regular file, where the flag changes nothing (reads
    // wait for the disk all the same), so it is left set.
    const int fd = ::open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return Fail(reason, error, errno);
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
    {
        ::close(fd);
        return Fail(reason, error, 0);
    }
    m_fd = fd;
    if (length)
        *length = static_cast<std::int64_t>(info.st_size);
    return true;
}

std::int64_t ReadOnlyFile::Length() const
{
    struct stat info;
    if (m_fd < 0 || ::fstat(m_fd, &info) != 0)
        return -1;
    return static_cast<std::int64_t>(info.st_size);
}

std::int64_t ReadOnlyFile::ReadAt(void* buffer, std::size_t size, std::int64_t offset) const
{
    for (;;)
    {
        const ssize_t got = ::pread(m_fd, buffer, size, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR)
            continue;
        return got;
    }
}

ReadOnlyFile ReadOnlyFile::Duplicate(int& error) const
{
    const int fd = ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        error = errno;
    return ReadOnlyFile(fd);
}

bool ReadOnlyFile::Rewind(int& error)
{
    if (::lseek(m_fd, 0, SEEK_SET) == 0)
        return true;
    error = errno;
    return false;
}

void ReadOnlyFile::Close()
{
    if (m_fd >= 0)
        ::close(std::exchange(m_fd, -1));
}

std::int64_t ReadOnlyFile::ReadNext(int fd, void* buffer, std::size_t size, int& error)
{
    for (;;)
    {
        const ssize_t got = ::read(fd, buffer, size);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            error = errno;
        return got;
    }
}

bool ReadOnlyFile::Probe(const wxString& path, std::int64_t* length, int& error)
{
    const wxCharBuffer name = path.fn_str();
    struct stat info;
    if (::stat(name, &info) != 0)
    {
        error = errno;
        return false;
    }
    if (!S_ISREG(info.st_mode))
    {
        error = 0;
        return false;
    }
    if (::access(name, R_OK) != 0)
    {
        error = errno;
        return false;
    }
    if (length)
        *length = static_cast<std::int64_t>(info.st_size);
    return true;
}

bool ReadOnlyFile::MayRead(const wxString& path, int& error)
{
    const wxCharBuffer name = path.fn_str();
    if (::access(name, R_OK) == 0)
        return true;
    const int accessError = errno;
    // Only a regular file is worth a message; the type is looked at on this
    // rare path alone.
    struct stat info;
    if (::stat(name, &info) != 0)
    {
        error = errno;
        return false;
    }
    if (!S_ISREG(info.st_mode))
        return true;
    error = accessError;
    return false;
}

std::string SystemErrorText(int error)
{
    return std::strerror(error);
}
