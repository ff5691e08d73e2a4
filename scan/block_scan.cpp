/*
 * Allocates the read block at first use and returns the same line-aligned pointer afterwards; a
 * failed allocation is retried on the next call.
 */
#include "scan/block_scan.h"

#include <algorithm>
#include <cstdint>

ReadBlock::ReadBlock(std::size_t size) : m_readSize(std::max<std::size_t>(size, 1)) {}

unsigned char* ReadBlock::Data()
{
    static_assert(kKeepRoom % kLineSize == 0, "the fresh data starts a line");
    if (m_memory == nullptr)
    {
        m_memory.reset(
            static_cast<unsigned char*>(std::malloc(kLineSize - 1 + kKeepRoom + m_readSize + 1)));
        const auto address = reinterpret_cast<std::uintptr_t>(m_memory.get());
        // An address 16 bytes into a line skips 48; the outer remainder makes an aligned one skip
        // 0, not 64.
        m_data = m_memory == nullptr
                     ? nullptr
                     : m_memory.get() + (kLineSize - address % kLineSize) % kLineSize;
    }
    return m_data;
}
