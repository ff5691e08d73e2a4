#pragma once

#include <string>

#include <wx/string.h>

#include "files/read_only_file.h"
#include "pages/file_kind.h"
#include "scan/exact_count.h"

// The exact readers of --exact as the command line reaches them: through
// one function, which may find that they cannot be had.

// What CountPagesExact(kind, file, path, sizes) gives (pages/exact_page_count.h).
using ExactCountFn = ExactPageCount (*)(FileKind kind, const ReadOnlyFile& file,
                                        const wxString& path, bool sizes);

// The exact count, or null with `problem` set to why --exact cannot count
// where the program is installed. Any thread may call.
ExactCountFn ExactReaders(std::string& problem);
