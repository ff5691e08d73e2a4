#pragma once

#include <vector>

#include <wx/string.h>

#include "pages/file_kind.h"

// What the command line asked for.
enum class OutputFormat
{
    Lines, // the window's three result lines
    Csv,
    Json,
    JsonLines, // one JSON object a line per file, then one of the totals
};

enum class ProgressMode
{
    Auto, // a progress line when stderr is a terminal
    On,
    Off,
};

struct CliOptions
{
    // The PATHs given, in their order (with `sum`, the REPORTs).
    std::vector<wxString> paths;
    // A list of further paths ("-": standard input), one a line or, with
    // `nulSeparated`, NUL-separated.
    bool filesFromGiven = false;
    wxString filesFrom;
    bool nulSeparated = false;
    // Add up the CSV reports `paths` instead of counting.
    bool sum = false;
    OutputFormat format = OutputFormat::Lines;
    ProgressMode progress = ProgressMode::Auto;
    // Workers that count pages; at least 1.
    unsigned jobs = 1;
    // Read each document's own structure instead of estimating its pages.
    bool exact = false;
    // Count the pages by paper size too (with `exact` only).
    bool sizes = false;
    // Tell colour pages from black-and-white ones (with `exact` only).
    bool colour = false;

    // The formats counted, in the order of their result lines; empty means
    // PPT and PDF, as without --formats.
    FormatList formats;

    // Whether the reports say how each file was counted: with --exact, and
    // wherever one of the newer formats is counted, whose readings are
    // exact or metadata.
    bool ShowsCounted() const
    {
        for (const FileKind kind : formats)
            if (IsNewerFormat(kind))
                return true;
        return exact;
    }

    // Whether this is a count of one PATH, whose reports name it as the
    // folder (as they did before several could be given).
    bool OnePath() const { return paths.size() == 1 && !filesFromGiven; }
};

// The formats that `list` names ("pptx,tiff", "all"), in its order, each
// once; false with `problem` set when it names one that is not counted.
bool ParseFormatList(const wxString& list, FormatList& formats, wxString& problem);

// How parsing the command line ended.
enum class ParseOutcome
{
    Run,        // `options` holds what to do
    Done,       // help or version was printed: exit 0
    UsageError, // a message was printed on stderr: exit 2
};

// Parses `argv` with wx's command-line parser, so that the help and the error
// texts are those of every wx program. `defaultJobs` is what --jobs means
// when it is not given.
ParseOutcome ParseCliOptions(int argc, char** argv, unsigned defaultJobs, CliOptions& options);
