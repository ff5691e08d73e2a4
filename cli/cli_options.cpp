#include "cli/cli_options.h"

#include <cstdio>
#include <vector>

#include <wx/cmdline.h>

#include "cli/cli_texts.h"
#include "cli/page_counters.h"
#include "cli/terminal.h"

namespace
{
// More workers than this only queue up behind the disk.
constexpr long kMaxJobs = 256;

void Complain(const wxString& message)
{
    std::fprintf(stderr, "%s: %s\n", kCliName, static_cast<const char*>(message.utf8_str()));
}
} // namespace

ParseOutcome ParseCliOptions(int argc, char** argv, unsigned defaultJobs, CliOptions& options)
{
    static const wxCmdLineEntryDesc kEntries[] = {
        {wxCMD_LINE_SWITCH, "h", "help", "show this help and exit", wxCMD_LINE_VAL_NONE,
         wxCMD_LINE_OPTION_HELP},
        {wxCMD_LINE_SWITCH, nullptr, "version", "print the version and exit", wxCMD_LINE_VAL_NONE,
         0},
        {wxCMD_LINE_SWITCH, nullptr, "csv", "write one CSV row per counted file",
         wxCMD_LINE_VAL_NONE, 0},
        {wxCMD_LINE_SWITCH, nullptr, "json", "write the totals and the files as one JSON document",
         wxCMD_LINE_VAL_NONE, 0},
        {wxCMD_LINE_SWITCH, nullptr, "exact",
         "read the pages from each document's own structure instead of estimating them",
         wxCMD_LINE_VAL_NONE, 0},
        {wxCMD_LINE_SWITCH, nullptr, "sizes",
         "with --exact: count the pages by paper size too (A4, Letter, ...)", wxCMD_LINE_VAL_NONE,
         0},
        {wxCMD_LINE_OPTION, "j", "jobs", "count pages with N workers (default: one per processor)",
         wxCMD_LINE_VAL_NUMBER, 0},
        {wxCMD_LINE_SWITCH, nullptr, "progress", "show a progress line on stderr",
         wxCMD_LINE_VAL_NONE, 0},
        {wxCMD_LINE_SWITCH, nullptr, "no-progress", "show no progress line", wxCMD_LINE_VAL_NONE,
         0},
        {wxCMD_LINE_PARAM, nullptr, nullptr, "FOLDER", wxCMD_LINE_VAL_STRING,
         wxCMD_LINE_PARAM_OPTIONAL},
        {wxCMD_LINE_NONE, nullptr, nullptr, nullptr, wxCMD_LINE_VAL_NONE, 0},
    };

    // wx would read `argv` in the locale's encoding, and drop a FOLDER that
    // does not fit it.
    std::vector<wxString> arguments = CommandLineArguments(argc, argv);
    std::vector<wxChar*> pointers;
    for (wxString& argument : arguments)
        pointers.push_back(const_cast<wxChar*>(argument.wc_str()));
    pointers.push_back(nullptr);
    wxCmdLineParser parser(kEntries, static_cast<int>(arguments.size()), pointers.data());
    parser.SetLogo(wxString(kCliName) + " " + kCliVersion +
                   " - counts the PowerPoint 97-2003 and PDF files of a folder tree, their "
                   "pages and kilobytes");
    parser.SetSwitchChars("-");

    // Errors go to stderr through wx; the help asked for goes to stdout, so
    // that it can be paged or searched like any other output.
    switch (parser.Parse(false))
    {
    case -1:
        std::fputs(parser.GetUsageString().utf8_str(), stdout);
        return ParseOutcome::Done;
    case 0:
        break;
    default:
        return ParseOutcome::UsageError; // wx has said what is wrong
    }

    if (parser.Found("version"))
    {
        std::printf("%s %s\n", kCliName, kCliVersion);
        return ParseOutcome::Done;
    }

    if (parser.GetParamCount() != 1)
    {
        Complain("a FOLDER to count is required (see --help)");
        return ParseOutcome::UsageError;
    }
    options.folder = parser.GetParam(0);

    const bool csv = parser.Found("csv");
    const bool json = parser.Found("json");
    if (csv && json)
    {
        Complain("--csv and --json cannot be used together");
        return ParseOutcome::UsageError;
    }
    options.format = csv ? OutputFormat::Csv : json ? OutputFormat::Json : OutputFormat::Lines;

    const bool progress = parser.Found("progress");
    const bool noProgress = parser.Found("no-progress");
    if (progress && noProgress)
    {
        Complain("--progress and --no-progress cannot be used together");
        return ParseOutcome::UsageError;
    }
    options.progress = progress     ? ProgressMode::On
                       : noProgress ? ProgressMode::Off
                                    : ProgressMode::Auto;

    options.jobs = defaultJobs < 1 ? 1 : defaultJobs;
    long jobs = 0;
    if (parser.Found("jobs", &jobs))
    {
        if (jobs < 1 || jobs > kMaxJobs)
        {
            Complain(
                wxString::Format("--jobs takes a number from 1 to %ld, not %ld", kMaxJobs, jobs));
            return ParseOutcome::UsageError;
        }
        options.jobs = static_cast<unsigned>(jobs);
    }

    options.exact = parser.Found("exact");
    if (options.exact && !ExactCountsAvailable())
    {
        Complain("--exact is not available in this build");
        return ParseOutcome::UsageError;
    }
    options.sizes = parser.Found("sizes");
    if (options.sizes && !options.exact)
    {
        Complain("--sizes needs --exact: the raw-byte estimate does not read the pages, so it "
                 "cannot know their sizes");
        return ParseOutcome::UsageError;
    }
    return ParseOutcome::Run;
}
