// Times a whole count over a folder tree and reports the peak memory.
//
//   leaftally_count_tree FOLDER            both passes of the visitor, no window
//   leaftally_count_tree --window FOLDER   the real window and its progress
//                                          dialog (needs a display)
//   leaftally_count_tree --window-exact FOLDER
//                                          the same with File > Count pages
//                                          exactly checked
//
// It prints the time of each pass (or of the whole run), the totals and the
// process's peak resident set size.
#include <sys/resource.h>

#include <cstdio>
#include <cstring>

#include <wx/app.h>
#include <wx/dir.h>
#include <wx/dirdlg.h>
#include <wx/evtloop.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/stattext.h>
#include <wx/stopwatch.h>
#include <wx/testing.h>

#include "count/count_run.h"
#include "count/result_lines.h"
#include "ui/leaftally_frame.h"
#include "ui/leaftally_ids.h"

namespace
{
long PeakRssKb()
{
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

int CountWithoutWindow(const wxString& folder)
{
    wxInitializer initializer;
    if (!initializer.IsOk())
        return 1;
    CountRun run(folder, nullptr);

    wxStopWatch first;
    run.FirstPass();
    const long firstMs = first.Time();

    wxStopWatch second;
    run.PageCountingPass(0);
    const long secondMs = second.Time();
    const wxDirTraverserCounter& counter = run.Counter();

    std::printf("first pass:  %ld ms\nsecond pass: %ld ms\n%s\n%s\n%s\npeak RSS: %ld KiB\n",
                firstMs, secondMs, FormatPptLine(counter).utf8_str().data(),
                FormatPdfLine(counter).utf8_str().data(), FormatAllLine(counter).utf8_str().data(),
                PeakRssKb());
    return 0;
}

class BenchApp : public wxApp
{
public:
    bool OnInit() override
    {
        wxInitAllImageHandlers();
        return true;
    }
};

int CountInWindow(int argc, char** argv, const wxString& folder, bool exact)
{
    wxApp::SetInstance(new BenchApp);
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit())
        return 1;
    delete wxLog::SetActiveTarget(new wxLogStderr);
    {
        wxGUIEventLoop loop;
        wxEventLoopActivator activate(&loop);
        auto* frame = new leaftallyFrame("LEAFTALLY", wxPoint(50, 50), wxSize(500, 150));
        frame->Show(true);
        frame->SetChosenFolderSourceForTesting([folder] { return folder; });

        // The folder dialog is answered by script, as in the tests.
        wxCommandEvent open(wxEVT_MENU, idMenuOpenFolder);
        wxTEST_DIALOG(frame->GetEventHandler()->ProcessEvent(open),
                      wxExpectDismissableModal<wxDirDialog>(wxID_OK));

        if (exact)
        {
            wxCommandEvent check(wxEVT_MENU, idMenuExact);
            frame->GetEventHandler()->ProcessEvent(check);
        }

        wxStopWatch watch;
        wxCommandEvent calculate(wxEVT_MENU, idMenuCalculate);
        frame->GetEventHandler()->ProcessEvent(calculate);
        const long ms = watch.Time();

        auto* all = wxDynamicCast(frame->FindWindow(ID_ALL_RESULT), wxStaticText);
        std::printf("whole run in the window: %ld ms\n%s\npeak RSS: %ld KiB\n", ms,
                    all ? all->GetLabel().utf8_str().data() : "?", PeakRssKb());
        frame->Destroy();
        wxTheApp->ProcessIdle();
    }
    wxTheApp->OnExit();
    wxEntryCleanup();
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc == 2)
        return CountWithoutWindow(wxString::FromUTF8(argv[1]));
    if (argc == 3 && std::strcmp(argv[1], "--window") == 0)
        return CountInWindow(argc, argv, wxString::FromUTF8(argv[2]), false);
    if (argc == 3 && std::strcmp(argv[1], "--window-exact") == 0)
        return CountInWindow(argc, argv, wxString::FromUTF8(argv[2]), true);
    std::fprintf(stderr, "usage: %s [--window | --window-exact] FOLDER\n", argv[0]);
    return 2;
}
