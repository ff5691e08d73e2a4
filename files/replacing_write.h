#pragma once

#include <string_view>
#include <vector>

#include <wx/string.h>

#include "files/byte_source.h"

// Writes the bytes of `source`, block after block, as the whole contents of
// the file `path`, which is created or replaced. The bytes go to a new file
// beside it first, which then takes its place in one step: a reader sees the
// old file or the whole new one, and a write that fails (a full disk, a
// folder that cannot be written, a name that is a folder, a source that
// cannot give its bytes) leaves nothing of it behind. Returns 0, or the
// system's error code (errno on POSIX systems, GetLastError() on Windows) of
// the first step that failed. One implementation per platform
// (replacing_write_posix.cpp, replacing_write_win.cpp).
int WriteReplacing(const wxString& path, ByteSource& source);

// The same for `parts`, one after the other.
int WriteReplacing(const wxString& path, const std::vector<std::string_view>& parts);
