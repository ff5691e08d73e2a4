#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <wx/string.h>

// A regular file open for reading, closed when the object goes. One of these
// per concern of the platform: the POSIX and the Windows implementation sit
// side by side (read_only_file_posix.cpp, read_only_file_win.cpp) and the
// build picks one; the counters above it do not know which.
//
// The handle is a C runtime descriptor on both, so that it can be handed on to
// wxFile or to a FILE*. Move-only: a copy would close it twice.
class ReadOnlyFile
{
public:
    ReadOnlyFile() = default;
    // Takes over `fd`, a descriptor already open on a regular file for
    // reading; it is closed with the object.
    explicit ReadOnlyFile(int fd) noexcept : m_fd(fd) {}
    ~ReadOnlyFile();
    ReadOnlyFile(ReadOnlyFile&& other) noexcept;
    ReadOnlyFile& operator=(ReadOnlyFile&& other) noexcept;
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    // Opens `path`, but only when it names a regular file: FIFOs, devices and
    // folders are refused without being opened for real, and the type is
    // checked again on the open handle. Reports nothing through wx's log. On
    // failure returns false with a short lower-case `reason` ("cannot be
    // opened", "not a regular file") and the system's error code in `error`
    // (0 for a file that is not regular). `length`, when given, receives the
    // length the open handle had.
    bool Open(const wxString& path, std::string& reason, int* error = nullptr,
              std::int64_t* length = nullptr);

    bool IsOpen() const { return m_fd >= 0; }
    int Descriptor() const { return m_fd; }

    // The length in bytes, taken from the open handle; -1 when unknown.
    std::int64_t Length() const;

    // Reads up to `size` bytes at `offset`. Returns the number of bytes read
    // (0 at the end) or -1 on a read error. Not to be mixed with ReadNext()
    // on the same descriptor: on Windows it moves the file position.
    std::int64_t ReadAt(void* buffer, std::size_t size, std::int64_t offset) const;

    // A second handle on the same open file, sharing its position, for a
    // reader that takes its file over while this one is needed after it; the
    // file is not looked up again, so whatever has since taken its name
    // changes nothing. Not open, with the system's error code in `error`,
    // when there is none to be had.
    ReadOnlyFile Duplicate(int& error) const;

    // Moves the position that ReadNext() reads from back to the start.
    // False with the system's error code in `error` on failure.
    bool Rewind(int& error);

    // Gives the descriptor up: the caller closes it from now on.
    int Release();

    void Close();

    // Reads up to `size` bytes from the descriptor's current position, without
    // logging anything; -1 with the system's error code in `error` on failure.
    static std::int64_t ReadNext(int fd, void* buffer, std::size_t size, int& error);

    // Looks at `path` without opening it: true when it names a regular file
    // (a link to one is fine) that this process may read, and `length` then
    // receives its length. A path that is not a regular file gives false
    // with `error` 0; one that cannot be reached or read, false with the
    // system's error code.
    static bool Probe(const wxString& path, std::int64_t* length, int& error);

    // Whether opening `path` for reading would fail on a regular file or a
    // path that leads nowhere, without opening it: false with the system's
    // error code in `error` then. Anything that is not a regular file is
    // passed as true. One system call for a readable file.
    static bool MayRead(const wxString& path, int& error);

    // `path` as UTF-8 for the libraries that name the file they read in
    // their messages. A name's bytes can make characters that no UTF-8
    // holds (past U+10FFFF, or a lone surrogate), on which wxWidgets' own
    // conversion asserts; each becomes U+FFFD here.
    static std::string NameForLibraries(const wxString& path);

private:
    int m_fd = -1;
};

// The system's error codes for memory that could not be had, for a file or
// folder that may not be read, and for a path that is not what it was.
extern const int kOutOfMemoryError;
extern const int kAccessDeniedError;
extern const int kNotRegularFileError;

// Makes `error` the system's last error, where wx's wxLogSysError() and
// wxSysErrorCode() look for it.
void SetLastSystemError(int error);

// The text of one of the system's error codes, as the Open() functions of
// this library give them.
std::string SystemErrorText(int error);
