#include "count/count_observer.h"

#include <algorithm>

#include <wx/utils.h>

void CountObserver::WaitDuringPause(long remainingMs)
{
    // Short slices, so that a stop request is seen soon even in a long pause.
    constexpr long kSliceMs = 50;
    if (remainingMs > 0)
        wxMilliSleep(static_cast<unsigned long>(std::min(remainingMs, kSliceMs)));
}
