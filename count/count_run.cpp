#include "count/count_run.h"

#include "count/tree_walk.h"

CountRun::CountRun(const wxString& folder, CountObserver* observer)
    : m_folder(folder), m_observer(observer)
{
}

bool CountRun::Pass(const PassSettings& settings)
{
    m_counter.BeginPass(m_folder, settings, m_observer);
    return WalkTree(m_folder, m_counter);
}

bool CountRun::FirstPass()
{
    return Pass(PassSettings{});
}

void CountRun::PageCountingPass(std::int32_t pauseMs)
{
    PassSettings settings;
    settings.countPages = true;
    // The total is what the first pass found, taken before the counters are
    // set back to 0.
    settings.expected = m_counter.m_files;
    settings.pauseMs = pauseMs;
    Pass(settings);
}
