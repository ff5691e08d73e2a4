// The parts of SpillFile that are the same on every platform.
#include "files/spill_file.h"

#include <utility>

SpillFile::~SpillFile()
{
    Close();
}

SpillFile::SpillFile(SpillFile&& other) noexcept
    : m_handle(std::exchange(other.m_handle, kNoHandle))
{
}

SpillFile& SpillFile::operator=(SpillFile&& other) noexcept
{
    if (this != &other)
    {
        Close();
        m_handle = std::exchange(other.m_handle, kNoHandle);
    }
    return *this;
}
