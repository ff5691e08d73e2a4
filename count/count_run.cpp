#include "count/count_run.h"

#include "count/counted_identities.h"
#include "count/tree_walk.h"

CountRun::CountRun(const wxString& folder, CountObserver* observer, TreeWalk walk)
    : m_folder(folder), m_observer(observer), m_walk(walk)
{
}

bool CountRun::Pass(const PassSettings& settings)
{
    m_counter.BeginPass(m_folder, settings, m_observer);
    if (m_walk == TreeWalk::OpenFolders)
        return WalkTreeThroughFolders(m_folder, m_counter);
    return WalkTree(m_folder, m_counter);
}

bool CountRun::FirstPass()
{
    PassSettings settings;
    settings.formats = m_formats;
    return Pass(settings);
}

void CountRun::PageCountingPass(std::int32_t pauseMs)
{
    PassSettings settings;
    settings.countPages = true;
    // The total is what the first pass found, taken before the counters are
    // set back to 0.
    settings.expected = m_counter.m_files;
    settings.pauseMs = pauseMs;
    settings.formats = m_formats;
    Pass(settings);
}

bool CountRun::Run(const RunSettings& settings)
{
    // A folder that cannot be listed still goes through both passes: the
    // window shows its empty results and dialog as for any other.
    std::uint32_t expected = 0;
    m_formats = settings.formats;
    if (settings.firstPass)
    {
        FirstPass();
        expected = m_counter.m_files;
        if (m_observer)
            m_observer->OnFirstPassEnded(m_counter);
    }

    PageCounting pages(settings.workers, settings.counter);
    PassSettings pass;
    pass.countPages = true;
    pass.expected = expected;
    pass.pauseMs = settings.pauseMs;
    pass.pageCounting = &pages;
    pass.formats = m_formats;
    const bool listed = Pass(pass);
    // A stopped run gives nothing more back: its observer asked for no more.
    if (m_counter.Stopped())
        pages.Abandon();
    else
        pages.Finish();
    if (m_observer)
        m_observer->OnRunEnded();
    return listed;
}

CountRun::PathsOutcome CountRun::RunOverPaths(const RunSettings& settings, const NextPath& next)
{
    PathsOutcome outcome;
    PageCounting pages(settings.workers, settings.counter);
    PassSettings pass;
    pass.countPages = true;
    pass.pauseMs = settings.pauseMs;
    pass.pageCounting = &pages;
    m_formats = settings.formats;
    pass.formats = m_formats;
    m_counter.BeginPass(wxString(), pass, m_observer);
    CountedIdentities counted;
    m_counter.CountFilesOnce(&counted);
    wxString path;
    while (next(path))
    {
        bool readable = false;
        // The place is only compared for being the same: it may wrap.
        const wxDirTraverseResult visited =
            m_counter.VisitPath(path, static_cast<std::uint32_t>(outcome.given), readable);
        ++outcome.given;
        if (readable)
            ++outcome.readable;
        if (visited == wxDIR_STOP)
            break;
    }
    if (m_counter.Stopped())
        pages.Abandon();
    else
        pages.Finish();
    m_counter.CountFilesOnce(nullptr);
    if (m_observer)
        m_observer->OnRunEnded();
    return outcome;
}
