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

// Looks at `path` without opening it: true when it names a regular file (a
// link to one is fine) that this process may read, and `length` then
// receives its length in bytes. A file that is not regular gives false with
// `error` 0; one that cannot be reached or read gives false with the
// system's error number. Two system calls; for a count that only measures.
bool ProbeRegularFile(const wxString& path, std::int64_t* length, int* error);

// Whether opening `path` for reading would fail where OpenRegularFile() would
// report it, without opening the file: false with the system's error number
// in `error` for a regular file that may not be read or a path that leads
// nowhere, true otherwise (files that are not regular are passed over
// silently anyway). One system call for a readable file.
bool CheckReadable(const wxString& path, int* error);
