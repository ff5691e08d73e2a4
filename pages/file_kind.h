#pragma once

#include <cstddef>
#include <string>
#include <vector>

// What a visited file is. PPT and PDF are judged by the last three
// characters of its path; the newer formats by its extension.
enum class FileKind
{
    Other,
    Ppt,
    Pdf,
    Pptx,
    Pptm,
    Ppsx,
    Potx,
    Odp,
    Tif,
    Tiff,
    Docx,
    Docm,
    Odt,
};

// Every kind but Other, in the order `all` lists them.
inline constexpr FileKind kAllKinds[] = {
    FileKind::Ppt, FileKind::Pdf, FileKind::Pptx, FileKind::Pptm, FileKind::Ppsx, FileKind::Potx,
    FileKind::Odp, FileKind::Tif, FileKind::Tiff, FileKind::Docx, FileKind::Docm, FileKind::Odt,
};
inline constexpr std::size_t kKindCount = static_cast<std::size_t>(FileKind::Odt) + 1;

// Whether the kind is one of the newer formats, read by its own reader the
// same way with or without --exact.
inline bool IsNewerFormat(FileKind kind)
{
    return kind != FileKind::Other && kind != FileKind::Ppt && kind != FileKind::Pdf;
}

// Whether a file of the kind may have hidden slides, counted apart.
inline bool HasHiddenPages(FileKind kind)
{
    return kind == FileKind::Pptx || kind == FileKind::Pptm || kind == FileKind::Ppsx ||
           kind == FileKind::Potx || kind == FileKind::Odp;
}

// The kind's name in capitals, as the reports name it ("PPTX"); "" for
// Other.
const char* KindName(FileKind kind);

// The kind whose name, in any case, `name` is ("pptx"), else Other.
FileKind KindNamed(const std::string& name);

// The kind of the newer formats whose extension ends `name` after its last
// dot, in any case; Other where none does. `name` is the file's name or
// its path in wide characters.
template <typename Char> FileKind NewerKindOfName(const Char* name, std::size_t length)
{
    // The longest extension is four characters.
    char ending[5] = {};
    std::size_t size = 0;
    for (std::size_t i = length; i > 0; --i)
    {
        const auto c = static_cast<unsigned long>(name[i - 1]);
        if (c == '.')
        {
            if (size < 3)
                return FileKind::Other;
            std::string extension(ending + (4 - size), size);
            const FileKind kind = KindNamed(extension);
            return IsNewerFormat(kind) ? kind : FileKind::Other;
        }
        if (size == 4 || c >= 0x80)
            return FileKind::Other;
        ending[3 - size] = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        ++size;
    }
    return FileKind::Other;
}

// The formats a count takes, in the order their result lines come.
using FormatList = std::vector<FileKind>;

// PPT and PDF: the formats of a count that names none.
inline FormatList DefaultFormats()
{
    return {FileKind::Ppt, FileKind::Pdf};
}
