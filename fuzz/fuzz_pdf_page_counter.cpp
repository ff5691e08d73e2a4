// The PDF counter on arbitrary bytes, once as given and once behind the
// header, so that inputs need not find "%PDF-" before they reach the scan.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "pdf/pdf_page_counter.h"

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
    return 0;
}
