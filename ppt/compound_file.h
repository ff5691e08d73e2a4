#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include <wx/string.h>

#include "files/read_only_file.h"

// A compound file (OLE2 structured storage), the container of PowerPoint
// 97-2003 presentations, open for reading its top-level streams. One
// implementation per platform, picked by the build: libgsf elsewhere
// (compound_file_gsf.cpp), Windows' own structured storage through ole32 on
// Windows (compound_file_ole.cpp). Safe on several threads at once for
// different files. Reports nothing itself: the results say what went wrong.
class CompoundFile
{
public:
    CompoundFile();
    ~CompoundFile();
    CompoundFile(const CompoundFile&) = delete;
    CompoundFile& operator=(const CompoundFile&) = delete;

    // Whether the platform's reader is there: a library loaded at the first
    // use may be missing from the system.
    static bool Available();

    // Takes over `file`, already open on `path` and known to start with the
    // compound file signature. False when the container does not hold
    // together.
    bool Open(ReadOnlyFile file, const wxString& path);

    enum class Stream
    {
        Read,     // `bytes` holds the stream, cut to the limit
        Missing,  // no top-level stream of that name
        TooLarge, // the stream is longer than `refuseAbove`
        Damaged,  // the container could not deliver it
    };

    // Reads the top-level stream `name` into `bytes`: all of it, or its
    // first `limit` bytes when longer. A stream longer than `refuseAbove` is
    // not read at all.
    Stream ReadStream(const wchar_t* name, std::size_t limit, std::size_t refuseAbove,
                      std::vector<unsigned char>& bytes);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
