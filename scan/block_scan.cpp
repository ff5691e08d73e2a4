/*
 * Sizes and allocates the block that ScanBlocks fills.
 */
#include "scan/block_scan.h"

#include <algorithm>

ReadBlock::ReadBlock(std::size_t size) : m_readSize(std::max<std::size_t>(size, 1)) {}

unsigned char* ReadBlock::Data()
{
    // A failed malloc leaves null, so the next call retries.
    if (m_data == nullptr)
        m_data.reset(static_cast<unsigned char*>(std::malloc(kKeepRoom + m_readSize)));
    return m_data.get();
}
