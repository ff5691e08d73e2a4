#pragma once

// What a visited file is, judged by the last three characters of its path.
enum class FileKind
{
    Other,
    Ppt,
    Pdf,
};
