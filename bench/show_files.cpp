// Times File > Show files... over the files of a count of many rows, made
// up in memory (no tree is walked): opening the list, sorting it by pages
// and by path, and filtering it, with the memory each step leaves held.
//
//   leaftally_show_files [ROWS]     1,000,000 rows by default; needs a display
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/listctrl.h>
#include <wx/stopwatch.h>
#include <wx/textctrl.h>

#include "count/count_observer.h"
#include "count/counted_files.h"
#include "ui/files_window.h"

namespace
{
// The process's resident memory now, in KiB.
long RssKb()
{
    // The first two fields are the total and the resident size, both in pages: with pages of 4096
    // bytes, 1000 resident ones make 4000 KiB.
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Does not call wxApp::OnInit(), which would parse the command line itself and refuse ROWS as an
// unexpected argument.
class BenchApp : public wxApp
{
public:
    bool OnInit() override { return true; }
};

// The caller has read its stopwatch before this runs, so reading the memory is not in the time
// shown.
void Step(const char* what, long ms, long baseKb)
{
    std::printf("%-28s %6ld ms   RSS +%ld KiB\n", what, ms, RssKb() - baseKb);
}
} // namespace

int main(int argc, char** argv)
{
    const unsigned long rows = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1000000;
    // Set before wxEntryStart(), which then uses this object; wxEntryCleanup() deletes it.
    wxApp::SetInstance(new BenchApp);
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit())
        return 1;
    {
        // No OnRun() is called, so a loop is made active by hand. The block ends its life before
        // wx is cleaned up.
        wxGUIEventLoop loop;
        wxEventLoopActivator activate(&loop);
        auto* frame = new wxFrame(nullptr, wxID_ANY, "bench");
        frame->Show();
        wxTheApp->ProcessIdle();

        const wxString folder = "/srv/scans/2026";
        // Taken once the frame is up, so that the toolkit's own start is left out.
        const long baseKb = RssKb();
        CountedFiles files;
        files.Begin(folder, true);
        wxStopWatch fill;
        PageOutcome outcome;
        outcome.exact = true;
        wxString path;
        // Row 12345 becomes client 381/job 00123/scan 0012345.pdf.
        for (unsigned long i = 0; i < rows; ++i)
        {
            // Paths of a tree 100 files to a folder, of about 60 bytes.
            path.Printf("%s/client %03lu/job %05lu/scan %07lu.pdf", folder, i % 997, i / 100, i);
            // Scattered but the same on every run, from 0 to 499: rows 0 to 3 get 0, 261, 22 and
            // 283 pages.
            outcome.pages = static_cast<std::uint32_t>((i * 2654435761u) % 500);
            // The outcome is reused from row to row; without this the sizes of earlier rows would
            // add up in it.
            outcome.sizes = PageSizeTally();
            outcome.sizes.Add("A4", outcome.pages);
            const CountedFile counted{FileKind::Pdf, path, 50000, 48, outcome.pages, &outcome};
            files.Add(counted);
        }
        Step("rows added (the count's own)", fill.Time(), baseKb);
        // The base of every later step: their figures are what is held beyond the rows, not the
        // growth since the step before.
        const long countedKb = RssKb();
        std::printf("report: %llu bytes, %llu of them spilled\n",
                    static_cast<unsigned long long>(files.Report().Size()),
                    static_cast<unsigned long long>(files.Report().SpilledBytes()));

        wxStopWatch open;
        auto* window = new FilesWindow(frame, files, folder, {});
        window->Show();
        // Idle work and painting are done inside the timed span, not left to fall into the next
        // step.
        wxTheApp->ProcessIdle();
        window->Update();
        Step("open", open.Time(), countedKb);

        wxStopWatch byPages;
        window->SortBy(FileColumn::Pages);
        window->Update();
        Step("sort by pages", byPages.Time(), countedKb);

        wxStopWatch reversed;
        window->SortBy(FileColumn::Pages);
        window->Update();
        Step("sort by pages, reversed", reversed.Time(), countedKb);

        wxStopWatch byPath;
        window->SortBy(FileColumn::Path);
        window->Update();
        Step("sort by path", byPath.Time(), countedKb);

        wxStopWatch filter;
        // SetValue() sends the text event that typing would, which ChangeValue() does not. Of
        // 1,000,000 rows, 1003 have "client 042" in their path, in lower case.
        window->GetFilter()->SetValue("CLIENT 042");
        window->Update();
        Step("filter (\"CLIENT 042\")", filter.Time(), countedKb);
        std::printf("rows shown: %d\n", window->GetList()->GetItemCount());

        wxStopWatch unfilter;
        window->GetFilter()->SetValue("");
        window->Update();
        Step("filter cleared", unfilter.Time(), countedKb);

        window->Forget();
        frame->Destroy();
        // Destroy() only queues the frame; this idle pass deletes it while the files and the loop
        // still exist.
        wxTheApp->ProcessIdle();
    }
    wxTheApp->OnExit();
    wxEntryCleanup();
    return 0;
}
