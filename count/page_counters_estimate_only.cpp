// The page counters of a build without the document libraries: the
// estimate only.
#include "count/page_counters.h"

#include <thread>

PageCounterFn PageCounterFor(bool, bool, bool)
{
    return PageCounterFn(EstimatePages);
}

bool ExactCountsAvailable(std::string& problem)
{
    problem = "--exact is not available in this build";
    return false;
}

unsigned DefaultPageWorkers()
{
    const unsigned processors = std::thread::hardware_concurrency();
    return processors > 1 ? processors : 0;
}
