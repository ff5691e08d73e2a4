#pragma once

#include <string>

#include <wx/string.h>

// Opens `path` read-only, but only when it names a regular file, without
// reporting anything through wx's log: the exact counters say why a file was
// not read in their result instead. Returns the descriptor, or -1 with a
// short lower-case `reason`. The caller owns the descriptor.
int OpenRegularFileQuietly(const wxString& path, std::string& reason);

// Closes a descriptor on every way out unless it was handed on (fd set to -1).
struct DescriptorGuard
{
    int fd;
    ~DescriptorGuard();
};
