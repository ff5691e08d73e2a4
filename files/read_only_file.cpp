// The parts of ReadOnlyFile that are the same on every platform.
#include "files/read_only_file.h"

#include <utility>

ReadOnlyFile::~ReadOnlyFile()
{
    Close();
}

ReadOnlyFile::ReadOnlyFile(ReadOnlyFile&& other) noexcept : m_fd(other.Release()) {}

ReadOnlyFile& ReadOnlyFile::operator=(ReadOnlyFile&& other) noexcept
{
    if (this != &other)
    {
        Close();
        m_fd = other.Release();
    }
    return *this;
}

int ReadOnlyFile::Release()
{
    return std::exchange(m_fd, -1);
}
