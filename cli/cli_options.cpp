/*
 * Turns the command line into a CliOptions, or ends the run with help, the version or a complaint
 * on stderr. ParseCliOptions decodes the arguments, has wx match them against a table of entries,
 * then checks what wx cannot know, such as options that exclude or need each other. Those checks
 * run in a fixed order and the first that fails decides the single message shown. ParseFormatList
 * serves --formats within that path and reports its faults through a string instead of printing.
 */
#include "cli/cli_options.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include <wx/cmdline.h>
#include <wx/msgout.h>
#include <wx/tokenzr.h>

#include "cli/cli_texts.h"
#include "cli/terminal.h"
#include "count/page_counters.h"
#include "count/utf8_text.h"

namespace
{
// More workers than this only queue up behind the disk.
constexpr long kMaxJobs = 256;

void Complain(const wxString& message)
{
    // The cast is needed because utf8_str() gives a buffer object, which must not go through
    // printf's variable arguments. The buffer lives until the call ends.
    std::fprintf(stderr, "%s: %s\n", kCliName, static_cast<const char*>(message.utf8_str()));
}

// Complaints about a usage error all say what to read next.
void ComplainOfUsage(const wxString& message)
{
    Complain(message + " (see --help)");
}

// Holds what wx would print about the command line, so that it can be said
// in the program's own voice: named, and pointing to the help.
class HeldMessages : public wxMessageOutput
{
public:
    // Set() installs this object as the program-wide target and returns the one before it, which
    // the destructor puts back. A copy would restore that target a second time, hence the deleted
    // copying.
    HeldMessages() : m_previous(wxMessageOutput::Set(this)) {}
    ~HeldMessages() override { wxMessageOutput::Set(m_previous); }
    HeldMessages(const HeldMessages&) = delete;
    HeldMessages& operator=(const HeldMessages&) = delete;

    void Output(const wxString& text) override { m_text += text; }
    const wxString& Text() const { return m_text; }

private:
    wxMessageOutput* m_previous;
    wxString m_text;
};
} // namespace

// Clears `formats` first, so nothing from an earlier call survives. On failure, the names accepted
// before the bad one are still in it, and the caller should not use them.
bool ParseFormatList(const wxString& list, FormatList& formats, wxString& problem)
{
    formats.clear();
    bool taken[kKindCount] = {};
    // Keeps the first mention of a kind and ignores later ones, so "pdf,pdf" gives one entry and
    // "pdf,all" gives PDF first, then the rest in the order of kAllKinds.
    const auto take = [&](FileKind kind)
    {
        if (!taken[static_cast<std::size_t>(kind)])
            formats.push_back(kind);
        taken[static_cast<std::size_t>(kind)] = true;
    };
    // This mode also returns empty names, including one after a trailing comma, so "ppt,,pdf" and
    // "ppt," are refused below and not quietly shortened.
    const wxArrayString names = wxStringTokenize(list, ",", wxTOKEN_RET_EMPTY_ALL);
    for (wxString name : names)
    {
        name.Trim(true).Trim(false);
        if (name.CmpNoCase("all") == 0)
        {
            for (const FileKind kind : kAllKinds)
                take(kind);
            continue;
        }
        // ToStdString() converts through the current locale, which could lose or alter other
        // characters, so a name that is not plain ASCII is treated as unknown without being looked
        // up.
        const FileKind kind = name.IsAscii() ? KindNamed(name.ToStdString()) : FileKind::Other;
        if (kind == FileKind::Other)
        {
            problem = name.empty()
                          ? wxString("--formats names an empty format")
                          : "--formats names '" + name + "', which is not a format counted";
            return false;
        }
        take(kind);
    }
    // Reached for an empty list: it yields no token at all, so the loop never runs. A list of one
    // blank yields one token and fails inside the loop instead.
    if (formats.empty())
    {
        problem = "--formats names no format";
        return false;
    }
    return true;
}

// Expects a freshly made `options`: paths are appended to it, and format and formats keep their
// values when no option sets them. After UsageError it may be partly filled.
ParseOutcome ParseCliOptions(int argc, char** argv, unsigned defaultJobs, CliOptions& options)
{
    // The long names here are the keys passed to Found() below, so a renamed entry must be renamed
    // there too. The wxCMD_LINE_NONE entry ends the table.
    static const wxCmdLineEntryDesc kEntries[] = {
        {wxCMD_LINE_SWITCH, "h", "help", "show this help and exit", wxCMD_LINE_VAL_NONE,
         wxCMD_LINE_OPTION_HELP},
        {wxCMD_LINE_SWITCH, nullptr, "version", "print the version and exit", wxCMD_LINE_VAL_NONE,
         0},
        {wxCMD_LINE_SWITCH, nullptr, "csv", "write one CSV row per counted file",
         wxCMD_LINE_VAL_NONE, 0},
        {wxCMD_LINE_SWITCH, nullptr, "json", "write the totals and the files as one JSON document",
         wxCMD_LINE_VAL_NONE, 0},
        {wxCMD_LINE_SWITCH, nullptr, "jsonl",
         "write one JSON object a line per counted file, then one of the totals",
         wxCMD_LINE_VAL_NONE, 0},
        {wxCMD_LINE_OPTION, nullptr, "files-from",
         "count the paths listed in the file too, one a line ('-': standard input)",
         wxCMD_LINE_VAL_STRING, 0},
        {wxCMD_LINE_SWITCH, "0", "null", "with --files-from: the paths are NUL-separated",
         wxCMD_LINE_VAL_NONE, 0},
        {wxCMD_LINE_SWITCH, nullptr, "sum",
         "add up the CSV reports given as PATHs, written by --csv, as one count of all their files "
         "(with --formats: of those formats, in its order)",
         wxCMD_LINE_VAL_NONE, 0},
        {wxCMD_LINE_SWITCH, nullptr, "exact",
         "read the pages from each document's own structure instead of estimating them",
         wxCMD_LINE_VAL_NONE, 0},
        {wxCMD_LINE_SWITCH, nullptr, "sizes",
         "with --exact: count the pages by paper size too (A4, Letter, ...)", wxCMD_LINE_VAL_NONE,
         0},
        {wxCMD_LINE_SWITCH, nullptr, "colour",
         "with --exact: tell colour pages from black-and-white ones", wxCMD_LINE_VAL_NONE, 0},
        {wxCMD_LINE_OPTION, nullptr, "formats",
         "count the formats of LIST, comma-separated (ppt, pdf, pptx, pptm, ppsx, potx, odp, tif, "
         "tiff, docx, docm, odt; all for every one; default: ppt,pdf)",
         wxCMD_LINE_VAL_STRING, 0},
        {wxCMD_LINE_OPTION, "j", "jobs", "count pages with N workers (default: one per processor)",
         wxCMD_LINE_VAL_NUMBER, 0},
        {wxCMD_LINE_SWITCH, nullptr, "progress", "show a progress line on stderr",
         wxCMD_LINE_VAL_NONE, 0},
        {wxCMD_LINE_SWITCH, nullptr, "no-progress", "show no progress line", wxCMD_LINE_VAL_NONE,
         0},
        {wxCMD_LINE_PARAM, nullptr, nullptr, "PATH", wxCMD_LINE_VAL_STRING,
         wxCMD_LINE_PARAM_OPTIONAL | wxCMD_LINE_PARAM_MULTIPLE},
        {wxCMD_LINE_NONE, nullptr, nullptr, nullptr, wxCMD_LINE_VAL_NONE, 0},
    };

    // wx would read `argv` in the locale's encoding, and drop a FOLDER that
    // does not fit it.
    std::vector<wxString> arguments = CommandLineArguments(argc, argv);
    // These point into the strings held by `arguments`, which must not change while they are in
    // use. The loop below takes each string by reference for the same reason: a copy would be gone
    // after its turn.
    std::vector<wxChar*> pointers;
    for (wxString& argument : arguments)
        pointers.push_back(const_cast<wxChar*>(argument.wc_str()));
    pointers.push_back(nullptr);
    wxCmdLineParser parser(kEntries, static_cast<int>(arguments.size()), pointers.data());
    parser.SetLogo(wxString(kCliName) + " " + kCliVersion +
                   " - counts the PowerPoint 97-2003 and PDF files of folder trees and of "
                   "files named, their pages and kilobytes");
    // Makes the dash the only switch character on every platform, so a path that begins with a
    // slash stays a PATH.
    parser.SetSwitchChars("-");

    // Errors go to stderr through wx; the help asked for goes to stdout, so
    // that it can be paged or searched like any other output.
    int parsed = 0;
    // Declared outside the block because `held` and its text are gone at the closing brace, where
    // wx's usual output is restored.
    wxString parseErrors;
    {
        HeldMessages held;
        // False keeps wx from putting the whole usage text in front of its errors, which would
        // otherwise be split into complaints below.
        parsed = parser.Parse(false);
        parseErrors = held.Text();
    }
    switch (parsed)
    {
    // Parse() returns -1 when help was asked for, 0 on success and a positive number for a syntax
    // error.
    case -1:
        std::fputs(parser.GetUsageString().utf8_str(), stdout);
        return ParseOutcome::Done;
    case 0:
        break;
    default:
    {
        // One line per fault that wx found.
        const wxArrayString lines = wxStringTokenize(parseErrors, "\n");
        for (wxString line : lines)
        {
            // The pointer to the help ends the sentence.
            if (line.EndsWith("."))
                line.RemoveLast();
            ComplainOfUsage(line);
        }
        if (lines.empty())
            ComplainOfUsage("the command line is not understood");
        return ParseOutcome::UsageError;
    }
    }

    // Comes before the checks on combinations, so --version with both --csv and --json still
    // prints the version. An unknown option has already failed in Parse().
    if (parser.Found("version"))
    {
        std::printf("%s %s\n", kCliName, kCliVersion);
        return ParseOutcome::Done;
    }

    for (std::size_t i = 0; i < parser.GetParamCount(); ++i)
        options.paths.push_back(parser.GetParam(i));
    options.sum = parser.Found("sum");
    options.filesFromGiven = parser.Found("files-from", &options.filesFrom);
    options.nulSeparated = parser.Found("null");
    if (options.sum)
    {
        // The reports' columns say how they were counted.
        for (const char* option : {"files-from", "null", "exact", "sizes", "colour"})
        {
            if (parser.Found(option))
            {
                ComplainOfUsage(wxString::Format(
                    "--sum takes no --%s: the reports' columns say how they were counted", option));
                return ParseOutcome::UsageError;
            }
        }
        // With --files-from refused above, `paths` is the only source of reports. Checking here
        // names a REPORT, where the general check below would ask for a PATH.
        if (options.paths.empty())
        {
            ComplainOfUsage("--sum needs a REPORT to add up");
            return ParseOutcome::UsageError;
        }
    }
    if (options.nulSeparated && !options.filesFromGiven)
    {
        ComplainOfUsage("--null goes with --files-from");
        return ParseOutcome::UsageError;
    }
    // A list given with --files-from is enough by itself; whether it holds any path is not looked
    // at here.
    if (options.paths.empty() && !options.filesFromGiven)
    {
        ComplainOfUsage("a PATH to count is required");
        return ParseOutcome::UsageError;
    }

    // Remembers the output option already met, so a second one can be refused by name. The order
    // is that of the list below, not of typing: --json --csv is reported as "--csv and --json".
    const char* chosen = nullptr;
    for (const auto& [name, format] :
         {std::pair<const char*, OutputFormat>{"csv", OutputFormat::Csv},
          {"json", OutputFormat::Json},
          {"jsonl", OutputFormat::JsonLines}})
    {
        if (!parser.Found(name))
            continue;
        if (chosen != nullptr)
        {
            ComplainOfUsage(
                wxString::Format("--%s and --%s cannot be used together", chosen, name));
            return ParseOutcome::UsageError;
        }
        chosen = name;
        options.format = format;
    }

    const bool progress = parser.Found("progress");
    const bool noProgress = parser.Found("no-progress");
    if (progress && noProgress)
    {
        ComplainOfUsage("--progress and --no-progress cannot be used together");
        return ParseOutcome::UsageError;
    }
    options.progress = progress     ? ProgressMode::On
                       : noProgress ? ProgressMode::Off
                                    : ProgressMode::Auto;

    // A default of 0 becomes 1, which keeps the promise that `jobs` is at least 1. The upper limit
    // applies only to a number given with --jobs.
    options.jobs = defaultJobs < 1 ? 1 : defaultJobs;
    long jobs = 0;
    if (parser.Found("jobs", &jobs))
    {
        // The range is checked while the number is still a signed long; after the cast to
        // unsigned, -1 would be a huge count.
        if (jobs < 1 || jobs > kMaxJobs)
        {
            ComplainOfUsage(
                wxString::Format("--jobs takes a number from 1 to %ld, not %ld", kMaxJobs, jobs));
            return ParseOutcome::UsageError;
        }
        options.jobs = static_cast<unsigned>(jobs);
    }

    wxString formats;
    if (parser.Found("formats", &formats))
    {
        wxString problem;
        if (!ParseFormatList(formats, options.formats, problem))
        {
            ComplainOfUsage(problem);
            return ParseOutcome::UsageError;
        }
    }

    options.exact = parser.Found("exact");
    // Holds bytes, not a wxString, so it is printed directly after TerminalSafe and not through
    // Complain. The pointer to the help is left out as well.
    std::string problem;
    if (options.exact && !ExactCountsAvailable(problem))
    {
        // The module's path is bytes, as the system gave them.
        std::fprintf(stderr, "%s: %s\n", kCliName, TerminalSafe(problem, TerminalIsUtf8()).c_str());
        return ParseOutcome::UsageError;
    }
    // This check and the one for --colour read options.exact, so they must stay after it is set.
    options.sizes = parser.Found("sizes");
    if (options.sizes && !options.exact)
    {
        ComplainOfUsage("--sizes needs --exact: the raw-byte estimate does not read the pages, "
                        "so it cannot know their sizes");
        return ParseOutcome::UsageError;
    }
    options.colour = parser.Found("colour");
    if (options.colour && !options.exact)
    {
        ComplainOfUsage("--colour needs --exact: the raw-byte estimate does not read the pages, "
                        "so it cannot know what they paint");
        return ParseOutcome::UsageError;
    }
    return ParseOutcome::Run;
}
