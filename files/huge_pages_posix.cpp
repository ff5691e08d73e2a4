#include "files/huge_pages.h"

#include <sys/mman.h>

#include <cstdint>

// A fresh block of tens of megabytes costs more in page faults than the read
// that fills it: one fault per 4 KiB page. Asking for huge pages on the
// block's whole 2 MiB stretches makes that one fault per 2 MiB and halves the
// time to count a large file. It is only advice: where the system declines,
// nothing changes.
void PreferHugePages(unsigned char* block, std::size_t length)
{
#if defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
    const auto start = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t last = (start + length) & ~(kHugePage - 1);
    if (last > first)
        ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
    (void)block;
    (void)length;
#endif
}
