#include "cli/page_counters.h"

#include "pages/exact_page_count.h"
#include "pages/pdf_page_counter.h"

namespace
{
// The document's own figure where its structure can be read; otherwise the
// estimate, with the reason it had to do. A forged page count must not come
// through the fallback either: the estimate gives no PDF more pages than the
// page objects it holds, and says so where that lowered it.
PageOutcome ExactPages(PageJob& file, ReadBlock& buffer)
{
    const ExactPageCount exact =
        file.kind == FileKind::Ppt ? CountPptSlidesExact(file.path) : CountPdfPagesExact(file.path);
    if (exact.exact)
    {
        PageOutcome outcome;
        outcome.pages = exact.pages;
        outcome.exact = true;
        return outcome;
    }
    PageOutcome estimate = EstimatePages(file, buffer);
    bool capped = false;
    if (estimate.readError == 0 && file.kind == FileKind::Pdf && estimate.pages > 0)
    {
        const std::uint32_t objects =
            CountPdfPageObjects(file.file, static_cast<std::uint32_t>(file.length));
        capped = estimate.pages > objects;
        if (capped)
            estimate.pages = objects;
    }
    if (estimate.readError == 0)
        estimate.fallbackReason =
            capped ? exact.reason + ", and it claims more pages than it has page objects: these "
                                    "are counted instead"
                   : exact.reason;
    return estimate;
}
} // namespace

PageCounterFn PageCounterFor(bool exact)
{
    return exact ? PageCounterFn(ExactPages) : PageCounterFn(EstimatePages);
}

bool ExactCountsAvailable()
{
    return true;
}
