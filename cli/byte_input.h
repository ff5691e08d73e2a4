#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <wx/file.h>
#include <wx/string.h>

// A file or standard input read as it comes, a byte at a time out of a
// buffer: a list of names piped from a search that has not ended is read as
// far as it has got, and memory does not grow with the input.
class ByteInput
{
public:
    ByteInput() = default;
    ByteInput(const ByteInput&) = delete;
    ByteInput& operator=(const ByteInput&) = delete;

    // Opens `name`, "-" being standard input; a pipe or FIFO will do. False
    // with the reason in `problem`.
    bool Open(const wxString& name, std::string& problem);

    // The next byte; false at the end or on a read error (Error()).
    bool Get(char& byte)
    {
        if (m_next == m_end && !Fill())
            return false;
        byte = m_buffer[m_next++];
        return true;
    }

    // The system's error code of a failed read, else 0.
    int Error() const { return m_error; }

private:
    bool Fill();

    wxFile m_file;
    int m_descriptor = -1;
    std::vector<char> m_buffer;
    std::size_t m_next = 0;
    std::size_t m_end = 0;
    int m_error = 0;
    bool m_ended = false;
};

// Reads the paths of a list one by one: one a line (a CR before the line
// end dropped, as a list written on Windows has it) or NUL-separated.
// Empty names are passed over.
class PathList
{
public:
    PathList(ByteInput& input, bool nulSeparated) : m_input(input), m_nulSeparated(nulSeparated) {}

    // The next path; false at the end of the list.
    bool Next(wxString& path);

private:
    ByteInput& m_input;
    bool m_nulSeparated;
    std::string m_bytes;
};
