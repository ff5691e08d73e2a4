#include "cli/cli_count.h"

#include "cli/console.h"
#include "count/count_run.h"
#include "count/result_lines.h"
#include "files/read_only_file.h"

namespace
{
wxString Reason(int error)
{
    return wxString::FromUTF8(SystemErrorText(error));
}

// Shows the run on the console and hands its files on.
class CliObserver : public CountObserver
{
public:
    // `firstPass`: the run walks once for the progress line's total before
    // it counts pages; only what the page-counting pass counts is handed on.
    CliObserver(Console& console, const FileSink& sink, CliCount& result, bool firstPass)
        : m_console(console), m_sink(sink), m_result(result), m_countingPages(!firstPass)
    {
    }

    void OnFirstPassEnded(const wxDirTraverserCounter& counter) override
    {
        m_countingPages = true;
        // The files the first walk found become the expected total, with none done yet.
        m_console.Progress(0, counter.m_files, 0, wxString(), true);
    }

    bool OnProgress(const CountProgress& progress) override
    {
        m_console.Progress(progress.filesDone, progress.expected, progress.pagesSoFar,
                           progress.path);
        return !m_result.stopped;
    }

    void OnCounted(const CountedFile& counted) override
    {
        if (!m_countingPages)
            return;
        // One row kept from file to file, whose path keeps its room.
        FileResult& file = m_file;
        SetFileResult(file, counted);
        if (counted.outcome)
        {
            const PageOutcome& outcome = *counted.outcome;
            if (!file.sizes.Empty())
                m_sizes[static_cast<std::size_t>(file.kind)].Add(file.sizes);
            m_colours[static_cast<std::size_t>(file.kind)].Add(file.colours.Tally(file.pages));
            if (!outcome.fallbackReason.empty())
                m_console.Problem(file.path, wxString::FromUTF8(outcome.fallbackReason) +
                                                 "; its pages are estimated");
            if (!outcome.unreadReason.empty())
                m_console.Problem(file.path, wxString::FromUTF8(outcome.unreadReason) +
                                                 ": counted as 0 pages");
            if (!outcome.doubt.empty())
                m_console.Problem(file.path, wxString::FromUTF8(outcome.doubt));
        }
        if (!m_sink)
            m_result.files.push_back(file);
        else if (!m_sink(file))
            m_result.stopped = true;
    }

    void OnUnreadable(const wxString& path, int error) override
    {
        // Marks the result but does not stop the run; main() turns it into exit code 1.
        m_result.incomplete = true;
        m_console.Problem(path, Reason(error));
    }

    void OnChanged(const wxString& path) override
    {
        m_result.incomplete = true;
        m_console.Problem(path, "changed while it was counted");
    }

    void OnUnlistable(const wxString& path, int error) override
    {
        m_result.incomplete = true;
        m_console.Problem(path, Reason(error));
    }

    void OnNamedPathSkipped(const wxString& path, NamedPathProblem problem) override
    {
        m_result.incomplete = true;
        m_console.Problem(path, problem == NamedPathProblem::NotMatching
                                    ? (m_formatsNamed ? "not of a format counted, by its name"
                                                      : "not a PDF or PowerPoint file by its name")
                                    : "neither a file nor a folder");
    }

    bool StopRequested() const override { return m_result.stopped; }

    // Gives `totals` the sizes read of each type's pages, and the pages by
    // colour.
    void TakeSizes(CountTotals& totals) const
    {
        totals.pptSizes = m_sizes[static_cast<std::size_t>(FileKind::Ppt)];
        totals.pdfSizes = m_sizes[static_cast<std::size_t>(FileKind::Pdf)];
        for (CountTotals::Format& format : totals.formats)
            format.sizes = m_sizes[static_cast<std::size_t>(format.kind)];
        totals.pptColours = m_colours[static_cast<std::size_t>(FileKind::Ppt)];
        totals.pdfColours = m_colours[static_cast<std::size_t>(FileKind::Pdf)];
        for (CountTotals::Format& format : totals.formats)
            format.colours = m_colours[static_cast<std::size_t>(format.kind)];
    }

    // The sizes read of each kind's pages.
    PageSizeTally m_sizes[kKindCount];
    // Each kind's pages by colour (those not read of unknown colour).
    ColourTally m_colours[kKindCount];
    // --formats was given: a file named is skipped for being of none of them.
    bool m_formatsNamed = false;

private:
    Console& m_console;
    const FileSink& m_sink;
    CliCount& m_result;
    bool m_countingPages;
    FileResult m_file;
};
} // namespace

CliCount CountTree(const wxString& folder, unsigned jobs, const PageCounterFn& counter,
                   Console& console, const FileSink& sink, const FormatList& formats)
{
    CliCount result;
    RunSettings settings;
    // The total for the progress line needs a walk of its own.
    settings.firstPass = console.ShowsProgress();
    CliObserver observer(console, sink, result, settings.firstPass);
    CountRun run(folder, &observer, TreeWalk::OpenFolders);

    // One job is the walking thread alone: a worker beside it would only
    // wait for the walk.
    settings.workers = jobs > 1 ? jobs : 0;
    settings.counter = counter;
    settings.formats = formats;
    run.Run(settings);

    result.totals = TotalsOf(run.Counter(), formats);
    observer.TakeSizes(result.totals);

    console.ClearProgress();
    return result;
}

CliCount CountPaths(const std::function<bool(wxString& path)>& next, unsigned jobs,
                    const PageCounterFn& counter, Console& console, const FileSink& sink,
                    const FormatList& formats)
{
    CliCount result;
    RunSettings settings;
    settings.firstPass = false;
    settings.workers = jobs > 1 ? jobs : 0;
    settings.counter = counter;
    settings.formats = formats;
    console.ShowNoTotal();
    CliObserver observer(console, sink, result, false);
    observer.m_formatsNamed = !formats.empty();
    CountRun run(wxString(), &observer, TreeWalk::OpenFolders);
    const CountRun::PathsOutcome outcome = run.RunOverPaths(settings, next);
    // An empty list is a selection of nothing, counted as such.
    result.nothingReadable = outcome.given > 0 && outcome.readable == 0;

    result.totals = TotalsOf(run.Counter(), formats);
    observer.TakeSizes(result.totals);

    console.ClearProgress();
    return result;
}

CountTotals TotalsOf(const wxDirTraverserCounter& c, const FormatList& formats)
{
    CountTotals t;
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
    for (const FileKind kind : formats.empty() ? DefaultFormats() : formats)
        t.formats.push_back(
            {kind, c.TotalsOf(kind), PageSizeTally(), FormatKindLine(c, kind), ColourTally()});
    return t;
}
