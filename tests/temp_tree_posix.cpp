// The parts of the test trees that only POSIX systems have.
#include "tests/temp_tree.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

// Supplies the temporary folders, special files and TMPDIR override that need POSIX calls.
// Failures to create something are thrown as std::runtime_error, so a test stops at its setup. The
// override changes the environment of the whole process, and later MakeTempFolder calls follow it.
std::filesystem::path MakeTempFolder(const std::string& prefix)
{
    const std::string pattern =
        (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    // mkdtemp replaces the X's in place, so it needs a writable, terminated buffer.
    buffer.push_back('\0');
    if (!::mkdtemp(buffer.data()))
        throw std::runtime_error("cannot make a temporary folder");
    return buffer.data();
}

void TempTree::AddFifo(const std::string& relative)
{
    MakeParents(relative);
    if (::mkfifo(PathOf(relative).c_str(), 0644) != 0)
        throw std::runtime_error("cannot make FIFO " + relative);
}

void TempTree::AddSocket(const std::string& relative)
{
    MakeParents(relative);
    const std::string path = PathOf(relative);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The terminator must fit too: with a 108-byte sun_path, 107 characters pass and 108 throw.
    if (path.size() >= sizeof address.sun_path)
        throw std::runtime_error("socket path too long: " + relative);
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        throw std::runtime_error("cannot make a socket");
    // The result is kept so that the descriptor is closed either way; the socket's name stays in
    // the folder after the close.
    const int bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    ::close(fd);
    if (bound != 0)
        throw std::runtime_error("cannot bind socket " + relative);
}

TemporaryFolderSetting::TemporaryFolderSetting(const std::filesystem::path& folder)
{
    if (const char* previous = std::getenv("TMPDIR"))
    {
        // Tells a TMPDIR that was set but empty from one that was absent, which the destructor
        // must unset.
        m_wasSet = true;
        m_previous = previous;
    }
    ::setenv("TMPDIR", folder.c_str(), 1);
}

TemporaryFolderSetting::~TemporaryFolderSetting()
{
    if (m_wasSet)
        ::setenv("TMPDIR", m_previous.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
}
