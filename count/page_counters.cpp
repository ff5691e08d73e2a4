#include "count/page_counters.h"

#include <thread>

#include "count/exact_readers.h"
#include "files/read_only_file.h"
#include "pdf/pdf_page_counter.h"
#include "scan/page_colours.h"

namespace
{
// The document's own figure where its structure can be read; otherwise the
// estimate, with the reason it had to do. A forged page count must not come
// through the fallback either: the estimate gives no PDF more pages than the
// page objects it holds, and says so where that lowered it.
PageOutcome ExactPages(PageJob& file, ReadBlock& buffer, bool sizes, bool colour)
{
    // The newer formats have one reading, with or without --exact; their
    // drawing is not read, so their pages are of unknown colour.
    if (IsNewerFormat(file.kind))
    {
        PageOutcome outcome = CountNewerFormatPages(file, sizes);
        if (colour)
            outcome.sizes = SizesOfColour(outcome.sizes, PageColour::Unknown);
        return outcome;
    }
    // Read through the walk's own handle: the name may since lead to
    // another file, or to none. Where the readers cannot be had (the options
    // refuse --exact then), every file gets the estimate, saying why.
    ExactPageCount exact;
    std::string problem;
    if (const ExactCountFn count = ExactReaders(problem))
        exact = count(file.kind, file.file, file.path, sizes, colour);
    else
        exact.reason = problem;
    if (exact.exact)
    {
        PageOutcome outcome;
        outcome.pages = exact.pages;
        outcome.exact = true;
        if (sizes)
            outcome.sizes = std::move(exact.sizes);
        if (colour)
            outcome.colours = std::move(exact.colours);
        return outcome;
    }
    PageOutcome estimate;
    if (exact.upperBound)
    {
        estimate.pages = exact.pages;
        estimate.fallbackReason = exact.reason;
        return estimate;
    }
    // The exact reader may have moved the position the estimate reads from.
    int rewindError = 0;
    if (!file.file.Rewind(rewindError))
    {
        estimate.readError = rewindError;
        return estimate;
    }
    bool capped = false;
    if (file.kind == FileKind::Pdf)
    {
        // The estimate, and the page objects that bound it, read once
        // where they can be.
        const HeldPdfEstimate held = EstimatePdfPagesHeld(
            static_cast<std::uint64_t>(file.length),
            [fd = file.file.Descriptor()](unsigned char* into, std::size_t size, int& error)
            { return ReadOnlyFile::ReadNext(fd, into, size, error); },
            file.file, buffer);
        estimate.readError = held.error;
        estimate.pages = held.pages;
        capped = held.capped;
        // The repair's page objects are fewer than the names the estimate
        // sees where a page is written more than once (an update), and more
        // where pages are in object streams the estimate cannot look into.
        if (exact.pageObjects >= 0 && estimate.pages > exact.pageObjects)
        {
            estimate.pages = static_cast<std::uint32_t>(exact.pageObjects);
            capped = true;
        }
    }
    else
    {
        estimate = EstimatePages(file, buffer);
    }
    // A file that could not be read is named with the system's reason, and
    // makes the run incomplete, however the estimate fared.
    if (estimate.readError == 0)
        estimate.readError = exact.readError;
    if (estimate.readError == 0)
        estimate.fallbackReason =
            capped ? exact.reason + ", and it claims more pages than it has page objects: these "
                                    "are counted instead"
                   : exact.reason;
    return estimate;
}
} // namespace

PageCounterFn PageCounterFor(bool exact, bool sizes, bool colour)
{
    if (!exact)
        return PageCounterFn(EstimatePages);
    return [sizes, colour](PageJob& file, ReadBlock& buffer)
    { return ExactPages(file, buffer, sizes, colour); };
}

bool ExactCountsAvailable(std::string& problem)
{
    return ExactReaders(problem) != nullptr;
}

unsigned DefaultPageWorkers()
{
    const unsigned processors = std::thread::hardware_concurrency();
    return processors > 1 ? processors : 0;
}
