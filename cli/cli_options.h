#pragma once

#include <wx/string.h>

// What the command line asked for.
enum class OutputFormat
{
    Lines, // the window's three result lines
    Csv,
    Json,
};

enum class ProgressMode
{
    Auto, // a progress line when stderr is a terminal
    On,
    Off,
};

struct CliOptions
{
    wxString folder;
    OutputFormat format = OutputFormat::Lines;
    ProgressMode progress = ProgressMode::Auto;
    // Workers that count pages; at least 1.
    unsigned jobs = 1;
    // Read each document's own structure instead of estimating its pages.
    bool exact = false;
    // Count the pages by paper size too (with `exact` only).
    bool sizes = false;
};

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
