#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <wx/string.h>

// The command line's dealings with its console, its signals and its file
// names, one implementation per platform (terminal_posix.cpp,
// terminal_win.cpp), picked by the build.

// Sets up the conversion of file names between the system and wxString.
// On POSIX systems names are bytes: they are read in the file-name encoding
// (G_FILENAME_ENCODING, or the locale's, or UTF-8) as the window's toolkit
// reads them, with bytes that do not fit kept through the conversion, so
// that names that are not valid UTF-8 are listed, opened and counted rather
// than dropped. On Windows names are UTF-16 already. Call once, after wx is
// initialised and before any file name is converted.
void SetUpFileNames();

// The program's arguments (the program's name first) as the system gave
// them: on POSIX systems `argv` read in the file-name encoding, so that a
// FOLDER whose name is not valid in the locale's encoding still names it; on
// Windows the UTF-16 command line, which `argv` holds only in the ANSI code
// page. Call after SetUpFileNames().
std::vector<wxString> CommandLineArguments(int argc, char** argv);

// Reports go out byte for byte: a report's CRLF row ends never become
// CR CR LF; and standard input is read byte for byte.
void SetBinaryOutput();

// Whether standard error is a terminal (a console window on Windows).
bool ErrorIsTerminal();

// Whether the terminal reads UTF-8 (and a plain ASCII locale is taken to),
// rather than an 8-bit character set in which every byte is a character.
bool TerminalIsUtf8();

// The terminal's width in columns, or 80 when it will not say.
std::size_t TerminalColumns();

// Writes UTF-8 text to standard error: to a console as characters, to a file
// or pipe as bytes. Not thread-safe; the caller serialises.
void WriteError(const std::string& text);

// Takes the progress line off the terminal: back to its start, cleared.
void EraseProgressLine();

// Ctrl-C ends the program at once with `exitCode`, whatever a worker is
// reading: nothing is left to save and no totals are printed. While
// `ShowProgressLine(true)` holds, the progress line is erased first. A
// request to end (SIGTERM, 143) and a terminal that hangs up (SIGHUP, 129)
// are handled alike; on Windows, closing the console (129) and logging off
// or shutting down (143).
void CatchInterrupts(int exitCode);
void ShowProgressLine(bool shown);

// A reader that has gone away (a closed pipe) makes writes fail with EPIPE
// instead of ending the program, so that the count ends quietly.
void IgnoreClosedPipes();

// Called first on a thread that writes to the standard streams and to no
// other file (the report's own): on Linux it gives the thread a table of
// descriptors of its own, a copy of the process's, so that the walking
// thread keeps the process's table to itself. While threads share a table,
// Linux counts a reference on the file of each descriptor a system call is
// handed; a table of one thread skips that, which is a few percent of a walk
// over small files. Elsewhere nothing is done.
void KeepOwnDescriptorTable();
