#include "pdf/pdf_file_source.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace
{
constexpr std::size_t kBlockSize = 16 * 1024;
// qpdf moves between the cross-reference data at the end, the objects it
// resolves and the object streams they sit in: a few blocks cover that.
constexpr std::size_t kBlocks = 4;
} // namespace

PdfFileSource::PdfFileSource(ReadOnlyFile file, std::string name, qpdf_offset_t size)
    : m_file(std::move(file)), m_name(std::move(name)), m_size(size < 0 ? 0 : size),
      m_fileSize(m_size), m_blocks(kBlocks)
{
}

const PdfFileSource::Block& PdfFileSource::BlockAt(qpdf_offset_t offset)
{
    const qpdf_offset_t start = offset - offset % static_cast<qpdf_offset_t>(kBlockSize);
    Block* victim = &m_blocks[0];
    for (Block& block : m_blocks)
    {
        if (block.start == start)
        {
            block.lastUse = ++m_uses;
            return block;
        }
        if (block.lastUse < victim->lastUse)
            victim = &block;
    }

    victim->start = -1;
    if (!victim->bytes)
        victim->bytes.reset(new char[kBlockSize]); // not zeroed: only what is read is used
    const auto total = static_cast<std::size_t>(
        std::min<qpdf_offset_t>(static_cast<qpdf_offset_t>(kBlockSize), m_size - start));
    const auto wanted = static_cast<std::size_t>(
        std::clamp<qpdf_offset_t>(m_fileSize - start, 0, static_cast<qpdf_offset_t>(total)));
    std::size_t got = 0;
    while (got < wanted)
    {
        const std::int64_t n = m_file.ReadAt(victim->bytes.get() + got, wanted - got,
                                             start + static_cast<qpdf_offset_t>(got));
        if (n < 0)
            throw std::runtime_error(m_name + ": read error");
        if (n == 0)
            break; // the file got shorter: what is left reads as its end
        got += static_cast<std::size_t>(n);
    }
    if (got < wanted)
    {
        // The file got shorter: its end, and whatever was to follow it, is
        // gone.
        m_size = m_fileSize = start + static_cast<qpdf_offset_t>(got);
        m_tail.clear();
    }
    else if (got < total)
    {
        const auto from = static_cast<std::size_t>(std::max(start, m_fileSize) - m_fileSize);
        std::memcpy(victim->bytes.get() + got, m_tail.data() + from, total - got);
        got = total;
    }
    victim->start = start;
    victim->size = got;
    victim->lastUse = ++m_uses;
    return *victim;
}

qpdf_offset_t PdfFileSource::findAndSkipNextEOL()
{
    // The offset of the next end-of-line character; the position moves past
    // the whole run of \r and \n that starts there.
    // At or past the end: the end, which then also counts as the last
    // offset read, as for qpdf's own sources.
    if (m_position >= m_size)
    {
        m_position = m_size;
        last_offset = m_size;
        return m_size;
    }
    qpdf_offset_t eol = -1;
    while (m_position < m_size)
    {
        const Block& block = BlockAt(m_position);
        const char* const begin = block.bytes.get();
        const char* const end = begin + block.size;
        const char* p = begin + (m_position - block.start);
        if (eol < 0)
        {
            while (p != end && *p != '\r' && *p != '\n')
                ++p;
            if (p != end)
                eol = block.start + (p - begin);
        }
        if (eol >= 0)
        {
            while (p != end && (*p == '\r' || *p == '\n'))
                ++p;
            m_position = block.start + (p - begin);
            if (p != end)
                return eol;
        }
        else
        {
            m_position = block.start + static_cast<qpdf_offset_t>(block.size);
        }
        if (block.size == 0)
            break;
    }
    m_position = std::min(m_position, m_size);
    return eol >= 0 ? eol : m_size;
}

std::string const& PdfFileSource::getName() const
{
    return m_name;
}

qpdf_offset_t PdfFileSource::tell()
{
    return m_position;
}

void PdfFileSource::seek(qpdf_offset_t offset, int whence)
{
    qpdf_offset_t base = 0;
    if (whence == SEEK_CUR)
        base = m_position;
    else if (whence == SEEK_END)
        base = m_size;
    else if (whence != SEEK_SET)
        throw std::logic_error("invalid whence in PdfFileSource::seek");
    if ((offset < 0 && base + offset < 0) ||
        (offset > 0 && base > std::numeric_limits<qpdf_offset_t>::max() - offset))
        throw std::runtime_error(m_name + ": seek out of range");
    m_position = base + offset;
}

void PdfFileSource::rewind()
{
    m_position = 0;
}

size_t PdfFileSource::read(char* buffer, size_t length)
{
    last_offset = std::min(m_position, m_size);
    std::size_t done = 0;
    while (done < length && m_position < m_size)
    {
        const Block& block = BlockAt(m_position);
        const auto from = static_cast<std::size_t>(m_position - block.start);
        if (from >= block.size)
            break;
        const std::size_t n = std::min(length - done, block.size - from);
        std::memcpy(buffer + done, block.bytes.get() + from, n);
        done += n;
        m_position += static_cast<qpdf_offset_t>(n);
    }
    return done;
}

void PdfFileSource::Append(std::string tail)
{
    m_tail = std::move(tail);
    m_size = m_fileSize + static_cast<qpdf_offset_t>(m_tail.size());
    for (Block& block : m_blocks)
        block.start = -1; // the block at the old end lacks the tail
}

void PdfFileSource::unreadCh(char)
{
    if (m_position > 0)
        --m_position;
}
