#include "cli/page_counters.h"

#include "pages/exact_page_count.h"

namespace
{
// The document's own figure where its structure can be read; otherwise the
// estimate, with the reason it had to do.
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
    if (estimate.readError == 0)
        estimate.fallbackReason = exact.reason;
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
