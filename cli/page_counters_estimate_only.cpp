// The page counters of a build without the document libraries: the
// estimate only.
#include "cli/page_counters.h"

PageCounterFn PageCounterFor(bool, bool)
{
    return PageCounterFn(EstimatePages);
}

bool ExactCountsAvailable(std::string& problem)
{
    problem = "--exact is not available in this build";
    return false;
}
