// The exact PDF counter through the real file path: each input is written to
// a file of its own and counted as the command line counts it, qpdf, the
// bounded decoders and the page-tree checks included. Run it with an RSS
// limit (-rss_limit_mb=256) so that an input qpdf would decode or keep
// without bound shows up as a crash, not as a slow machine.
//
// The result must hold together: an exact count has no reason, a fallback
// has one. Counted again with the pages' sizes, as --exact --sizes does, an
// exact count stays the same, and no more pages have a size than it counts
// (those without one are of unknown size).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <unistd.h>

#include "fuzz/fuzz_input_file.h"
#include "pages/exact_page_count.h"

namespace
{
const std::string& InputPath()
{
    return FuzzInputFile("leaftally-fuzz-pdf");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    {
        std::ofstream out(InputPath(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const wxString path = wxString::FromUTF8(InputPath());
    const ExactPageCount result = CountPdfPagesExact(path, false);
    if (result.exact != result.reason.empty())
        std::abort();
    // Only an exact count is counted again: a file that falls back does so
    // before the sizes are read, and a bomb would cost twice.
    if (!result.exact)
        return 0;
    const ExactPageCount sized = CountPdfPagesExact(path, true);
    if (sized.exact != result.exact || sized.reason != result.reason ||
        (sized.exact && (sized.pages != result.pages || sized.sizes.Pages() > sized.pages)))
    {
        std::fprintf(stderr,
                     "without sizes: %u pages, exact %d (%s); with: %u (%u sized), %d (%s)\n",
                     result.pages, result.exact, result.reason.c_str(), sized.pages,
                     sized.sizes.Pages(), sized.exact, sized.reason.c_str());
        std::abort();
    }
    return 0;
}
