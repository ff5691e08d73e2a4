#pragma once

#include <cstdint>

#include <wx/file.h>
#include <wx/string.h>

// Opens `path` read-only into `file`, but only when it names a regular file
// (a symbolic link to one is fine). FIFOs, sockets and device files are never
// opened: the type is looked at first, since opening a FIFO disturbs its
// writer, a socket cannot be opened at all and a block device may set up
// hardware. The type is checked once more on the open descriptor, so the
// file cannot be swapped for something else in between.
//
// Returns true when `file` is open on a regular file; `length` then receives
// its length in bytes, taken from the open descriptor. On failure `file`
// stays closed. A file that is not regular is passed over silently (`error`
// gets 0). A file that cannot be opened sets `error` to the system's error
// number; when `error` is null, it is reported through wx's log instead, the
// way wxFile::Open reports it.
bool OpenRegularFile(const wxString& path, wxFile& file, std::int64_t* length = nullptr,
                     int* error = nullptr);
