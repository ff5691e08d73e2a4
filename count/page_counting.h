#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <wx/string.h>

#include "count/count_observer.h"
#include "files/read_only_file.h"
#include "pages/page_estimate.h"

// One matching file whose pages are to be counted, open at its start.
struct PageJob
{
    FileKind kind = FileKind::Other;
    wxString path;           // as the walk reached it
    std::int64_t length = 0; // in bytes, -1 when unknown
    std::uint32_t kb = 0;    // what the file added to its kind's kilobytes
    ReadOnlyFile file;
};

// Counts the pages of one file with `block`, the calling thread's own. Called
// on the walking thread or on a worker, several at a time on different files.
using PageCounterFn = std::function<PageOutcome(PageJob& job, ReadBlock& block)>;

// The raw-byte estimate the window shows: the file's bytes up to its
// measured length, read through the job's handle in blocks or views. A file
// that cannot be read gives 0 pages and the system's error.
PageOutcome EstimatePages(PageJob& job, ReadBlock& block);

// A file of the newer formats, counted by its format's reader through the
// job's handle, the same with or without --exact; with `sizes`, its pages'
// sizes too.
PageOutcome CountNewerFormatPages(PageJob& job, bool sizes = false);

// The page step of a count run: counts the pages of the files the walk hands
// it, on the walking thread or on workers, and gives them back in the walk's
// order, each as soon as it and every file before it are counted.
class PageCounting
{
public:
    // Receives each counted file, in the walk's order, on the walking thread.
    // Takes one counted file; false when it wants no more (the run was
    // stopped), after which nothing more is given back.
    using Sink = std::function<bool(const PageJob& job, const PageOutcome& outcome)>;

    // `workers` threads count files the walking thread hands over, started
    // when the first one is; with 0, every file is counted on the walking
    // thread. `counter` empty means the
    // estimate; the estimate counts files of up to kInlineBytes on the walking
    // thread anyway: handing a small file over costs more than counting it.
    explicit PageCounting(unsigned workers = 0, PageCounterFn counter = {});
    ~PageCounting();
    PageCounting(const PageCounting&) = delete;
    PageCounting& operator=(const PageCounting&) = delete;

    static constexpr std::int64_t kInlineBytes = std::int64_t{1} << 20;

    void SetSink(Sink sink)
    {
        m_sink = std::move(sink);
        m_sinkClosed = false;
    }

    // Counts `job` or hands it over, then gives back what is done. Waits while
    // too many files are handed over and not given back, which bounds the
    // open handles and the results held. A job counted here is left with its
    // file closed and its path as it was, so that the caller's next job can
    // reuse the path's room; one handed over is moved from.
    void Submit(PageJob& job);
    // Gives back every file that is done and whose predecessors are.
    void GiveBackDone();
    // Waits for every file handed over and gives them all back.
    void Finish();
    // Drops the files not yet started and waits for those being counted;
    // gives nothing more back.
    void Abandon();

private:
    struct Slot
    {
        PageJob job;
        PageOutcome outcome;
        bool done = false;
    };

    void Work();
    void StopWorkers();
    PageOutcome Count(PageJob& job, ReadBlock& block);
    // Gives back the done front slots; with `all`, waits for each in turn.
    void GiveBack(bool all);

    PageCounterFn m_counter;
    // The counter is the estimate, cheap enough for small files to be
    // counted where they are found.
    bool m_estimates = false;
    Sink m_sink;
    bool m_sinkClosed = false;
    // The walking thread's block.
    ReadBlock m_block;

    // Threads asked for; they are started by the first file handed over.
    unsigned m_workersWanted = 0;
    std::vector<std::thread> m_workers;
    std::mutex m_mutex;
    std::condition_variable m_wake;     // work for the workers, or their end
    std::condition_variable m_finished; // a slot is done
    std::deque<Slot> m_slots;           // in the walk's order, not yet given back
    std::deque<Slot*> m_queue;          // handed over, not yet started
    bool m_closing = false;
};
