#pragma once

#include "files/read_only_file.h"
#include "pages/file_kind.h"
#include "scan/format_count.h"

// The pages of a file of one of the newer formats (IsNewerFormat()), read
// through `file` at random places by the format's reader: the office
// packages' (office/), TIFF's (tiff/). With `sizes`, the pages' sizes too.
// Not read, with the reason, for any other kind. Prints nothing, throws
// nothing, and may run on several threads at once for different files.
FormatCount CountNewerFormat(FileKind kind, const ReadOnlyFile& file, bool sizes = false);

// The same over `file` given as a reader (tests, fuzzers).
FormatCount CountNewerFormat(FileKind kind, const RandomAccess& file, bool sizes = false);
