#include "tests/temp_tree.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

TempTree::TempTree()
{
    std::string pattern = (fs::temp_directory_path() / "leaftally-test-XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!::mkdtemp(buffer.data()))
        throw std::runtime_error("cannot make a temporary folder");
    m_root = buffer.data();
}

TempTree::~TempTree()
{
    std::error_code ignored;
    fs::remove_all(m_root, ignored); // does not follow links, so loops are safe
}

std::string TempTree::PathOf(const std::string& relative) const
{
    return (fs::path(m_root) / relative).string();
}

void TempTree::MakeParents(const std::string& relative) const
{
    fs::create_directories(fs::path(PathOf(relative)).parent_path());
}

void TempTree::AddFile(const std::string& relative, const std::string& bytes)
{
    MakeParents(relative);
    std::ofstream out(PathOf(relative), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + relative);
}

void TempTree::AddFileOfSize(const std::string& relative, std::uint64_t size)
{
    AddFile(relative, std::string(size, 'x'));
}

void TempTree::AddSparseFile(const std::string& relative, std::uint64_t size)
{
    AddFile(relative, std::string());
    fs::resize_file(PathOf(relative), size);
}

void TempTree::AddCopyOf(const std::string& relative, const std::string& sourcePath)
{
    MakeParents(relative);
    fs::copy_file(sourcePath, PathOf(relative), fs::copy_options::overwrite_existing);
}

void TempTree::AddFolder(const std::string& relative)
{
    fs::create_directories(PathOf(relative));
}

void TempTree::AddSymlink(const std::string& relative, const std::string& target)
{
    MakeParents(relative);
    fs::create_symlink(target, PathOf(relative));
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
    if (path.size() >= sizeof address.sun_path)
        throw std::runtime_error("socket path too long: " + relative);
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        throw std::runtime_error("cannot make a socket");
    const int bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    ::close(fd);
    if (bound != 0)
        throw std::runtime_error("cannot bind socket " + relative);
}
