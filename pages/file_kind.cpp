/*
 * Maps kinds to their capital-letter names and back through one table indexed by the enum's value.
 */
#include "pages/file_kind.h"

#include <cctype>

namespace
{
// Entries must keep FileKind's order: Pptx is 3, so kNames[3] is "PPTX".
const char* const kNames[kKindCount] = {
    "", "PPT", "PDF", "PPTX", "PPTM", "PPSX", "POTX", "ODP", "TIF", "TIFF", "DOCX", "DOCM", "ODT",
};
} // namespace

const char* KindName(FileKind kind)
{
    return kNames[static_cast<std::size_t>(kind)];
}

FileKind KindNamed(const std::string& name)
{
    std::string upper;
    for (const char c : name)
        upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const FileKind kind : kAllKinds)
        if (upper == KindName(kind))
            return kind;
    return FileKind::Other;
}
