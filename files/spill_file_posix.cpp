#include "files/spill_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <utility>

namespace
{
std::string TemporaryFolder()
{
    const char* folder = std::getenv("TMPDIR");
    return folder && *folder ? folder : "/tmp";
}

int DescriptorOf(std::intptr_t handle)
{
    return static_cast<int>(handle);
}
} // namespace

SpillFile SpillFile::Create(int& error)
{
    const std::string folder = TemporaryFolder();
    // A file made without a name: nothing is ever left behind to remove.
    int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0)
        return SpillFile(fd);
    // Some file systems (and kernels before 3.11) make no nameless files: a
    // named one is unlinked at once, which leaves nothing behind either
    // unless the program dies in between.
    std::string name = folder + "/leaftally-spill-XXXXXX";
    fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0)
    {
        error = errno;
        return SpillFile();
    }
    if (::unlink(name.c_str()) != 0)
    {
        error = errno;
        ::close(fd);
        return SpillFile();
    }
    return SpillFile(fd);
}

bool SpillFile::WriteAt(std::int64_t offset, std::string_view bytes, int& error)
{
    while (!bytes.empty())
    {
        const ssize_t written = ::pwrite(DescriptorOf(m_handle), bytes.data(), bytes.size(),
                                         static_cast<off_t>(offset));
        if (written < 0)
        {
            if (errno == EINTR)
                continue;
            error = errno;
            return false;
        }
        if (written == 0)
        {
            // Nothing moved and nothing said why: trying again could go on for ever.
            error = EIO;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
        offset += written;
    }
    return true;
}

bool SpillFile::ReadAt(std::int64_t offset, char* buffer, std::size_t size, int& error) const
{
    while (size > 0)
    {
        const ssize_t got =
            ::pread(DescriptorOf(m_handle), buffer, size, static_cast<off_t>(offset));
        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            error = errno;
            return false;
        }
        if (got == 0)
        {
            // The bytes written there are gone.
            error = EIO;
            return false;
        }
        buffer += got;
        size -= static_cast<std::size_t>(got);
        offset += got;
    }
    return true;
}

void SpillFile::Close()
{
    if (IsOpen())
        ::close(DescriptorOf(std::exchange(m_handle, kNoHandle)));
}
