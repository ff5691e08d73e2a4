#include "count/page_counting.h"

#include <wx/log.h>

#include "pages/format_pages.h"

namespace
{
// Files handed over and not yet given back, at most: bounds the handles held
// open and the results waiting for a slow file before them.
constexpr std::size_t kMaxOutstanding = 256;

PageEstimate EstimateOf(PageJob& job, ReadBlock& block)
{
    // An unknown length (-1) asks for every byte the file has.
    return EstimatePagesOf(job.kind, job.file.Descriptor(), static_cast<std::uint64_t>(job.length),
                           block);
}
} // namespace

PageOutcome CountNewerFormatPages(PageJob& job, bool sizes)
{
    const FormatCount count = CountNewerFormat(job.kind, job.file, sizes);
    PageOutcome outcome;
    outcome.readError = count.readError;
    if (!count.read)
    {
        if (count.readError == 0)
            outcome.unreadReason = count.reason;
        return outcome;
    }
    outcome.pages = count.pages;
    outcome.hidden = count.hidden;
    outcome.exact = count.countedBy == CountedBy::Exact;
    outcome.metadata = count.countedBy == CountedBy::Metadata;
    outcome.doubt = count.doubt;
    if (sizes)
        outcome.sizes = count.sizes;
    return outcome;
}

PageOutcome EstimatePages(PageJob& job, ReadBlock& block)
{
    if (IsNewerFormat(job.kind))
        return CountNewerFormatPages(job);
    PageOutcome outcome;
    const PageEstimate estimate = EstimateOf(job, block);
    outcome.pages = estimate.pages;
    outcome.readError = estimate.error;
    return outcome;
}

PageCounting::PageCounting(unsigned workers, PageCounterFn counter)
    : m_counter(std::move(counter)), m_workersWanted(workers)
{
    using Plain = PageOutcome (*)(PageJob&, ReadBlock&);
    const Plain* plain = m_counter.target<Plain>();
    m_estimates = !m_counter || (plain != nullptr && *plain == &EstimatePages);
}

PageCounting::~PageCounting()
{
    Abandon();
}

PageOutcome PageCounting::Count(PageJob& job, ReadBlock& block)
{
    PageOutcome outcome;
    // Where the estimate's reads met the file's end at its measured length,
    // it had that length when it was last read, and its length is not asked
    // for again: for a small file, one system call of five.
    bool lengthHeld = false;
    if (m_estimates && IsNewerFormat(job.kind))
    {
        outcome = CountNewerFormatPages(job);
    }
    else if (m_estimates)
    {
        const PageEstimate estimate = EstimateOf(job, block);
        outcome.pages = estimate.pages;
        outcome.readError = estimate.error;
        lengthHeld = estimate.endAtLength;
    }
    else
    {
        outcome = m_counter(job, block);
    }
    // A file cut short or written to while it was read gives a count of
    // neither what it was nor what it is: said so, and not passed over.
    const std::int64_t after = lengthHeld ? job.length : job.file.Length();
    if (job.length >= 0 && after >= 0 && after != job.length)
    {
        outcome.changed = true;
        outcome.lengthAfter = after;
    }
    job.file.Close();
    return outcome;
}

void PageCounting::Submit(PageJob& job)
{
    // Once the workers are stopped, what comes is counted here.
    const bool onThisThread = m_workersWanted == 0 || m_closing ||
                              (m_estimates && job.length >= 0 && job.length <= kInlineBytes);
    // The workers start with the first file handed over: a tree of small
    // files is counted by the walking thread alone, as fast as with no
    // workers, and never pays for a thread beside it (a process with a
    // second thread takes locks that one thread alone skips).
    if (!onThisThread && m_workers.empty())
    {
        for (unsigned i = 0; i < m_workersWanted; ++i)
            m_workers.emplace_back([this] { Work(); });
    }
    // Only this thread adds slots and takes them off, so it may look without
    // the lock. With none waiting, a file counted here is next in the walk's
    // order: it goes straight back, with no slot and no lock.
    if (onThisThread && m_slots.empty())
    {
        const PageOutcome outcome = Count(job, m_block);
        if (!m_sinkClosed && m_sink && !m_sink(job, outcome))
            m_sinkClosed = true;
        return;
    }
    std::unique_lock<std::mutex> lock(m_mutex);
    while (m_slots.size() >= kMaxOutstanding)
    {
        lock.unlock();
        GiveBack(false);
        lock.lock();
        if (m_slots.size() >= kMaxOutstanding)
            m_finished.wait(lock, [this] { return m_slots.front().done; });
    }
    m_slots.push_back(Slot{std::move(job), {}, false});
    Slot& slot = m_slots.back();
    if (onThisThread)
    {
        lock.unlock();
        // Only this thread adds or removes slots, so the slot stays put.
        PageOutcome outcome = Count(slot.job, m_block);
        lock.lock();
        slot.outcome = std::move(outcome);
        slot.done = true;
    }
    else
    {
        m_queue.push_back(&slot);
        m_wake.notify_one();
    }
    lock.unlock();
    GiveBack(false);
}

void PageCounting::GiveBackDone()
{
    GiveBack(false);
}

void PageCounting::Finish()
{
    GiveBack(true);
}

void PageCounting::GiveBack(bool all)
{
    // Only this thread adds slots and takes them off: with none, there is
    // nothing to give back, and no lock to take after every file.
    if (m_slots.empty())
        return;
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;)
    {
        if (m_slots.empty() || m_sinkClosed)
            return;
        if (!m_slots.front().done)
        {
            if (!all)
                return;
            m_finished.wait(lock, [this] { return m_slots.front().done; });
        }
        // The sink runs unlocked: it may write a report or repaint a dialog.
        Slot front = std::move(m_slots.front());
        m_slots.pop_front();
        lock.unlock();
        const bool more = !m_sink || m_sink(front.job, front.outcome);
        lock.lock();
        if (!more)
            m_sinkClosed = true;
    }
}

void PageCounting::Abandon()
{
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (Slot* slot : m_queue)
        {
            slot->job.file.Close();
            slot->done = true;
        }
        m_queue.clear();
        // Files a worker has started finish on their own.
        m_finished.wait(lock,
                        [this]
                        {
                            for (const Slot& slot : m_slots)
                                if (!slot.done)
                                    return false;
                            return true;
                        });
        m_slots.clear();
    }
    StopWorkers();
}

void PageCounting::StopWorkers()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_closing = true;
    }
    m_wake.notify_all();
    for (std::thread& worker : m_workers)
        worker.join();
    m_workers.clear();
}

void PageCounting::Work()
{
    // What goes wrong is reported through the sink, once per path; wx's log
    // would buffer it for a main loop that may not run.
    wxLog::EnableLogging(false);
    ReadBlock block;
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;)
    {
        m_wake.wait(lock, [this] { return m_closing || !m_queue.empty(); });
        if (m_queue.empty())
            return;
        Slot* slot = m_queue.front();
        m_queue.pop_front();
        lock.unlock();
        PageOutcome outcome = Count(slot->job, block);
        lock.lock();
        slot->outcome = std::move(outcome);
        slot->done = true;
        m_finished.notify_all();
    }
}
