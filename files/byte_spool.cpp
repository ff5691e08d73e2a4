#include "files/byte_spool.h"

#include <algorithm>
#include <cerrno>

namespace
{
// The spill file is read back in blocks of this size.
constexpr std::size_t kReadBlock = std::size_t{256} << 10;
} // namespace

void ByteSpool::Append(std::string_view bytes)
{
    m_held.append(bytes);
    if (m_held.size() >= m_memoryBound)
        Spill();
}

void ByteSpool::Clear()
{
    std::string().swap(m_held);
    m_spill.Close();
    m_spilledBytes = 0;
    m_spillError = 0;
}

void ByteSpool::Spill()
{
    // A temporary folder that failed once is not asked again for every
    // piece; the bytes already spilled stay good where they are.
    if (m_spillError != 0)
        return;
    if (!m_spill.IsOpen())
    {
        m_spill = SpillFile::Create(m_spillError);
        if (!m_spill.IsOpen())
            return;
    }
    // A write that fails part way leaves the file's bytes past the spilled
    // ones undefined: they are never read, and the held ones stay held.
    if (!m_spill.WriteAt(static_cast<std::int64_t>(m_spilledBytes), m_held, m_spillError))
        return;
    m_spilledBytes += m_held.size();
    m_held.clear();
}

bool ByteSpool::ReadAt(std::uint64_t offset, std::size_t size, std::string& out, int& error) const
{
    out.clear();
    if (offset > Size() || size > Size() - offset)
    {
        error = EINVAL;
        return false;
    }
    if (offset < m_spilledBytes)
    {
        const auto spilled =
            static_cast<std::size_t>(std::min<std::uint64_t>(size, m_spilledBytes - offset));
        out.resize(spilled);
        if (!m_spill.ReadAt(static_cast<std::int64_t>(offset), out.data(), spilled, error))
        {
            out.clear();
            return false;
        }
        size -= spilled;
        offset += spilled;
    }
    if (size > 0)
        out.append(m_held, static_cast<std::size_t>(offset - m_spilledBytes), size);
    return true;
}

bool ByteSpool::Reader::NextBlock(std::string_view& block, int& error)
{
    if (m_spillOffset < m_spool->m_spilledBytes)
    {
        const auto size = static_cast<std::size_t>(
            std::min<std::uint64_t>(kReadBlock, m_spool->m_spilledBytes - m_spillOffset));
        if (!m_readBuffer)
            m_readBuffer = std::make_unique<char[]>(kReadBlock);
        if (!m_spool->m_spill.ReadAt(static_cast<std::int64_t>(m_spillOffset), m_readBuffer.get(),
                                     size, error))
            return false;
        m_spillOffset += size;
        block = std::string_view(m_readBuffer.get(), size);
        return true;
    }
    if (!m_heldGiven)
    {
        m_heldGiven = true;
        if (!m_spool->m_held.empty())
        {
            block = m_spool->m_held;
            return true;
        }
    }
    block = {};
    return true;
}
