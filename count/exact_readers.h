#pragma once

#include <cstddef>
#include <string>

#include <wx/string.h>

#include "files/read_only_file.h"
#include "pages/file_kind.h"
#include "scan/exact_count.h"

// The exact readers as both programs reach them. On Linux they are a module
// of their own, loaded when an exact count (--exact, or the window's exact
// mode) first asks for them: linked into the program, qpdf and the libraries
// it loads in turn (gnutls and a dozen more) took 1.7 ms of every start, as
// long as everything else the start does, and a count of estimates never
// needs them. On Windows, where the programs are linked statically, they are
// part of the program.

// What CountPagesExact(kind, file, path, sizes, colour) gives
// (pages/exact_page_count.h).
using ExactCountFn = ExactPageCount (*)(FileKind kind, const ReadOnlyFile& file,
                                        const wxString& path, bool sizes, bool colour);

// The exact count, or null with `problem` set to why --exact cannot count
// where the program is installed. The module is loaded by the first call and
// stays loaded; any thread may call.
ExactCountFn ExactReaders(std::string& problem);

// What the module gives the program that loads it, through the one function
// it exports. The two hand each other C++ objects, so the program takes the
// count only from a module of its own build.
struct ExactReadersEntry
{
    const char* build;
    std::size_t countSize;
    std::size_t fileSize;
    std::size_t stringSize;
    ExactCountFn count;
};

// The exported function, its name as dlsym() takes it, and its type.
#define LEAFTALLY_EXACT_READERS_ENTRY leaftally_exact_readers
#define LEAFTALLY_EXACT_READERS_NAME "leaftally_exact_readers"
using ExactReadersEntryFn = const ExactReadersEntry* (*)();
