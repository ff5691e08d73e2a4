#include "cli/cli_count.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include <wx/log.h>

#include "cli/console.h"
#include "count/count_run.h"
#include "count/result_lines.h"
#include "pages/file_buffer.h"
#include "pages/pdf_page_counter.h"
#include "pages/ppt_slide_counter.h"
#include "pages/read_only_file.h"

namespace
{
wxString Reason(int error)
{
    return wxString::FromUTF8(SystemErrorText(error));
}

// Workers that count the pages of the files the walk hands them, in any
// order; each result lands in its own file's entry.
class PagePool
{
public:
    PagePool(unsigned jobs, const PageCounterFn& counter, Console& console, std::uint32_t total)
        : m_counter(counter), m_console(console), m_total(total)
    {
        for (unsigned i = 0; i < jobs; ++i)
            m_workers.emplace_back([this] { Work(); });
    }

    ~PagePool() { Finish(); }

    void Push(FileResult* file)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_queue.push_back(file);
        }
        m_wake.notify_one();
    }

    // Waits until every file handed over has been counted.
    void Finish()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_closed = true;
        }
        m_wake.notify_all();
        for (std::thread& worker : m_workers)
            worker.join();
        m_workers.clear();
    }

    bool Failed() const { return m_failed; }

private:
    void Work()
    {
        // Failures are reported by us, once per path; wx's log would buffer
        // them for a main loop that a command line does not run.
        wxLog::EnableLogging(false);
        // One block per worker that grows to its largest file, so that the
        // page faults of a fresh block are paid once, not per file.
        FileBuffer buffer;
        buffer.KeepBlock();
        for (;;)
        {
            FileResult* file = nullptr;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_wake.wait(lock, [this] { return m_closed || !m_queue.empty(); });
                if (m_queue.empty())
                    return;
                file = m_queue.front();
                m_queue.pop_front();
            }

            const PageOutcome outcome = m_counter(*file, buffer);
            file->pages = outcome.pages;
            file->exact = outcome.exact;
            if (outcome.readError != 0)
            {
                m_failed = true;
                m_console.Problem(file->path, Reason(outcome.readError));
            }
            else if (!outcome.fallbackReason.empty())
                m_console.Problem(file->path, wxString::FromUTF8(outcome.fallbackReason) +
                                                  "; its pages are estimated");

            const std::uint32_t done = ++m_done;
            const std::uint32_t pages = m_pages += outcome.pages;
            m_console.Progress(done, m_total, pages, file->path);
        }
    }

    const PageCounterFn& m_counter;
    Console& m_console;
    const std::uint32_t m_total;
    std::vector<std::thread> m_workers;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<FileResult*> m_queue;
    bool m_closed = false;
    std::atomic<std::uint32_t> m_done{0};
    std::atomic<std::uint32_t> m_pages{0};
    std::atomic<bool> m_failed{false};
};

// Sees the walk: hands each counted file to the pool, names what could not
// be read.
class WalkObserver : public CountObserver
{
public:
    WalkObserver(Console& console, std::deque<FileResult>* files, PagePool* pool)
        : m_console(console), m_files(files), m_pool(pool)
    {
    }

    void OnCounted(const CountedFile& counted) override
    {
        if (!m_files)
            return;
        FileResult& file = m_files->emplace_back();
        file.kind = counted.kind;
        file.path = counted.path;
        file.length = counted.length;
        file.kb = counted.kb;
        m_pool->Push(&file);
    }

    void OnUnreadable(const wxString& path, int error) override
    {
        m_failed = true;
        m_console.Problem(path, Reason(error));
    }

    void OnUnlistable(const wxString& path, int error) override
    {
        m_failed = true;
        m_console.Problem(path, Reason(error));
    }

    bool Failed() const { return m_failed; }

private:
    Console& m_console;
    std::deque<FileResult>* m_files;
    PagePool* m_pool;
    bool m_failed = false;
};
} // namespace

PageOutcome EstimatePages(const FileResult& file, FileBuffer& buffer)
{
    bool capped = false;
    return EstimatePagesOf(file, buffer, false, capped);
}

PageOutcome EstimatePagesOf(const FileResult& file, FileBuffer& buffer, bool atMostPageObjects,
                            bool& capped)
{
    PageOutcome outcome;
    capped = false;
    // The window's counters take the length modulo 2^32, and so do we.
    if (!buffer.Load(file.path, static_cast<std::uint32_t>(file.length), &outcome.readError))
    {
        if (outcome.readError == 0)
            outcome.readError = kNotRegularFileError; // no longer a regular file
        return outcome;
    }
    if (file.kind == FileKind::Ppt)
        outcome.pages = CountPptSlidesInBuffer(buffer.Data(), buffer.Size());
    else
    {
        outcome.pages = CountPdfPagesInBuffer(buffer.Data(), buffer.Size());
        if (atMostPageObjects)
        {
            const std::uint32_t objects = CountPdfPageObjectsInBuffer(buffer.Data(), buffer.Size());
            capped = outcome.pages > objects;
            if (capped)
                outcome.pages = objects;
        }
    }
    return outcome;
}

CliCount CountTree(const wxString& folder, unsigned jobs, const PageCounterFn& counter,
                   Console& console)
{
    CliCount result;

    // The total for the progress line needs a walk of its own.
    std::uint32_t total = 0;
    if (console.ShowsProgress())
    {
        WalkObserver observer(console, nullptr, nullptr);
        CountRun first(folder, &observer);
        first.FirstPass();
        total = first.Counter().m_files;
        result.incomplete = observer.Failed();
        console.Progress(0, total, 0, wxString(), true);
    }

    PagePool pool(jobs, counter, console, total);
    WalkObserver observer(console, &result.files, &pool);
    CountRun run(folder, &observer);
    run.FirstPass();
    pool.Finish();

    // The walk counted files and kilobytes; the pages join them in the
    // walk's order, so the sums wrap exactly as the window's do.
    wxDirTraverserCounter& c = run.Counter();
    for (const FileResult& file : result.files)
        c.AddPages(file.kind, file.pages);

    CountTotals& t = result.totals;
    t.pptFiles = c.m_pptFiles;
    t.pdfFiles = c.m_pdfFiles;
    t.files = c.m_files;
    t.pptKb = c.m_pptKb;
    t.pdfKb = c.m_pdfKb;
    t.kb = c.m_kb;
    t.pptPages = c.m_pptPages;
    t.pdfPages = c.m_pdfPages;
    t.pages = c.m_pages;
    t.pptLine = FormatPptLine(c);
    t.pdfLine = FormatPdfLine(c);
    t.allLine = FormatAllLine(c);

    result.incomplete = result.incomplete || observer.Failed() || pool.Failed();
    console.ClearProgress();
    return result;
}
