// The exact readers where they are part of the program (exact_readers.h).
#include "count/exact_readers.h"
#include "pages/exact_page_count.h"

namespace
{
ExactPageCount Count(FileKind kind, const ReadOnlyFile& file, const wxString& path, bool sizes,
                     bool colour)
{
    return CountPagesExact(kind, file, path, sizes, colour);
}
} // namespace

ExactCountFn ExactReaders(std::string&)
{
    return &Count;
}
