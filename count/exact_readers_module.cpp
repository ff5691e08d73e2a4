// The module of the exact readers that leaftally-cli loads for --exact
// (exact_readers.h): everything that links qpdf or loads libgsf.
#include "count/exact_readers.h"
#include "pages/exact_page_count.h"

namespace
{
ExactPageCount Count(FileKind kind, const ReadOnlyFile& file, const wxString& path, bool sizes,
                     bool colour)
{
    return CountPagesExact(kind, file, path, sizes, colour);
}

const ExactReadersEntry kEntry{LEAFTALLY_BUILD_ID, sizeof(ExactPageCount), sizeof(ReadOnlyFile),
                               sizeof(wxString), &Count};
} // namespace

extern "C" __attribute__((visibility("default"))) const ExactReadersEntry*
LEAFTALLY_EXACT_READERS_ENTRY()
{
    return &kEntry;
}
