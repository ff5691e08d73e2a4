#include "cli/page_counters.h"

PageCounterFn PageCounterFor(bool exact)
{
    (void)exact;
    return EstimatePages;
}
