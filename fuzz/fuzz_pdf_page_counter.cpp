// The PDF counter on arbitrary bytes, once as given and once behind the
// header, so that inputs need not find "%PDF-" before they reach the scan;
// the blocked estimate must give the same figure at a block size the input
// picks (its first byte) and at a large one, whatever search width the
// input picks (its last byte).
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "pages/page_estimate.h"
#include "pdf/pdf_page_counter.h"
#include "scan/find_bytes.h"

namespace
{
void ExpectBlockedAgrees(const unsigned char* bytes, std::size_t size, std::size_t blockSize)
{
    std::size_t offset = 0;
    const ReadFn read = [&](unsigned char* into, std::size_t wanted, int&) -> std::int64_t
    {
        const std::size_t n = std::min(wanted, size - offset);
        if (n > 0)
            std::memcpy(into, bytes + offset, n);
        offset += n;
        return static_cast<std::int64_t>(n);
    };
    ReadBlock block(blockSize);
    const PageEstimate blocked = EstimatePagesFrom(FileKind::Pdf, size, read, block);
    if (blocked.error != 0 || blocked.pages != CountPdfPagesInBuffer(bytes, size))
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CountPdfPagesInBuffer(data, size);

    static const char kHeader[] = "%PDF-";
    const std::size_t headerSize = sizeof kHeader - 1;
    std::unique_ptr<unsigned char[]> withHeader(new unsigned char[headerSize + size]);
    std::memcpy(withHeader.get(), kHeader, headerSize);
    if (size > 0)
        std::memcpy(withHeader.get() + headerSize, data, size);
    CountPdfPagesInBuffer(withHeader.get(), headerSize + size);

    if (size > 0)
    {
        LimitSearchWidth(static_cast<SearchWidth>(data[size - 1] % 5));
        ExpectBlockedAgrees(withHeader.get(), headerSize + size, 1 + data[0] % 700);
        ExpectBlockedAgrees(withHeader.get(), headerSize + size, 65536);
        LimitSearchWidth(SearchWidth::Avx512Vbmi);
    }
    return 0;
}
