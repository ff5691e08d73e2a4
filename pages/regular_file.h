#pragma once

#include <wx/file.h>
#include <wx/string.h>

// Opens `path` read-only into `file`, but only when it names a regular file
// (a symbolic link to one is fine). FIFOs, sockets and device files are never
// opened for real: opening a FIFO for reading blocks until a writer appears,
// which would hang a count forever. The check is made on the open descriptor,
// so the file cannot be swapped for something else in between.
//
// Returns true when `file` is open on a regular file. A file that cannot be
// opened is reported through wx's log, the way wxFile::Open reports it; a file
// that is not regular is passed over silently and `file` stays closed.
bool OpenRegularFile(const wxString& path, wxFile& file);
