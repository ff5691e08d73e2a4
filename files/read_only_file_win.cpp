/*
 * Opens, measures and reads regular files through Win32 handles, each wrapped in a C runtime
 * descriptor that owns it from then on. Open() checks the type on the handle before wrapping it,
 * and the later calls get the handle back from the descriptor. ReadAt() brings its own offset,
 * while ReadNext() goes on from the position that Rewind() resets. The checks by path ask for
 * attributes and open nothing. Error numbers are Win32 codes, with 0 kept for something that is
 * not a regular file.
 */
#include "files/read_only_file.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <utility>

#include <wx/log.h>

#include "files/windows_path.h"

namespace
{
// One ReadFile() call moves at most this much; larger reads take several.
constexpr std::size_t kLargestRead = std::size_t{1} << 30;

// Takes the code by value, so callers pass ::GetLastError() before any other call can change it.
bool Fail(std::string& reason, int* error, DWORD code)
{
    if (error)
        *error = static_cast<int>(code);
    reason = code == 0 ? "not a regular file" : "cannot be opened";
    return false;
}

// The handle is borrowed: it belongs to the descriptor and must not go to CloseHandle().
HANDLE HandleOf(int fd)
{
    return reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
}

// What `path` is, links followed, without opening it.
bool Attributes(const wxString& path, WIN32_FILE_ATTRIBUTE_DATA& data, int& error)
{
    if (::GetFileAttributesExW(WindowsLongPath(path).c_str(), GetFileExInfoStandard, &data))
        return true;
    error = static_cast<int>(::GetLastError());
    return false;
}

bool IsFolderOrDevice(DWORD attributes)
{
    return (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0;
}
} // namespace

// Win32 codes, not errno values, so that they mix with what ::GetLastError() puts into the same
// `error`.
const int kAccessDeniedError = ERROR_ACCESS_DENIED;
const int kNotRegularFileError = ERROR_INVALID_PARAMETER;
const int kOutOfMemoryError = ERROR_NOT_ENOUGH_MEMORY;

void SetLastSystemError(int error)
{
    ::SetLastError(static_cast<DWORD>(error));
}

bool ReadOnlyFile::Open(const wxString& path, std::string& reason, int* error, std::int64_t* length)
{
    Close();
    // Others may go on reading, writing, renaming or deleting the file while
    // it is counted, as Explorer lets them.
    const HANDLE handle = ::CreateFileW(WindowsLongPath(path).c_str(), GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
    {
        // Saved at once, since the attribute lookup below may overwrite the last error; that
        // lookup's own error is dropped in favour of this one.
        const DWORD code = ::GetLastError();
        // A folder cannot be opened this way at all; it is no file to count.
        WIN32_FILE_ATTRIBUTE_DATA data;
        int ignored = 0;
        if (code == ERROR_ACCESS_DENIED && Attributes(path, data, ignored) &&
            IsFolderOrDevice(data.dwFileAttributes))
            return Fail(reason, error, 0);
        return Fail(reason, error, code);
    }
    BY_HANDLE_FILE_INFORMATION info;
    // CreateFileW() also opens pipes and consoles by name; the disk check turns those away.
    if (::GetFileType(handle) != FILE_TYPE_DISK || !::GetFileInformationByHandle(handle, &info) ||
        IsFolderOrDevice(info.dwFileAttributes))
    {
        ::CloseHandle(handle);
        return Fail(reason, error, 0);
    }
    // On success, closing the descriptor closes the handle too; until then the handle has to be
    // closed here. Binary mode keeps the runtime from translating line ends for whoever reads
    // through the descriptor.
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
    if (fd < 0)
    {
        ::CloseHandle(handle);
        // _open_osfhandle() reports through errno, not the last error, so a fixed Win32 code
        // stands in.
        return Fail(reason, error, ERROR_TOO_MANY_OPEN_FILES);
    }
    m_fd = fd;
    if (length)
        *length =
            static_cast<std::int64_t>(std::uint64_t{info.nFileSizeHigh} << 32 | info.nFileSizeLow);
    return true;
}

std::int64_t ReadOnlyFile::Length() const
{
    LARGE_INTEGER size;
    if (m_fd < 0 || !::GetFileSizeEx(HandleOf(m_fd), &size))
        return -1;
    return static_cast<std::int64_t>(size.QuadPart);
}

std::int64_t ReadOnlyFile::ReadAt(void* buffer, std::size_t size, std::int64_t offset) const
{
    // The offset travels in two 32-bit halves: 5 GiB, 0x140000000, becomes OffsetHigh 1 and Offset
    // 0x40000000.
    OVERLAPPED where = {};
    where.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset));
    where.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
    DWORD got = 0;
    // Capped before the cast: 4 GiB would otherwise become a DWORD of 0 and look like the end of
    // the file. Callers must expect fewer bytes than they asked for.
    const auto wanted = static_cast<DWORD>(std::min(size, kLargestRead));
    if (::ReadFile(HandleOf(m_fd), buffer, wanted, &got, &where))
        return got;
    // With an explicit offset, a read at or past the end fails with this code instead of
    // succeeding with 0 bytes.
    return ::GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
}

ReadOnlyFile ReadOnlyFile::Duplicate(int& error) const
{
    HANDLE copy = nullptr;
    const HANDLE process = ::GetCurrentProcess();
    if (m_fd < 0 || !::DuplicateHandle(process, HandleOf(m_fd), process, &copy, 0, FALSE,
                                       DUPLICATE_SAME_ACCESS))
    {
        error = m_fd < 0 ? ERROR_INVALID_HANDLE : static_cast<int>(::GetLastError());
        return ReadOnlyFile();
    }
    // The new descriptor owns the copy, so either object can be closed without affecting the
    // other.
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(copy), _O_RDONLY | _O_BINARY);
    if (fd < 0)
    {
        ::CloseHandle(copy);
        error = ERROR_TOO_MANY_OPEN_FILES;
    }
    // On failure `fd` is -1, which makes the returned object one that is not open.
    return ReadOnlyFile(fd);
}

bool ReadOnlyFile::Rewind(int& error)
{
    if (::_lseeki64(m_fd, 0, SEEK_SET) == 0)
        return true;
    error = m_fd < 0 ? ERROR_INVALID_HANDLE : static_cast<int>(::GetLastError());
    return false;
}

void ReadOnlyFile::Close()
{
    // The member is reset as it is closed, so a second Close() does nothing.
    if (m_fd >= 0)
        ::_close(std::exchange(m_fd, -1));
}

std::int64_t ReadOnlyFile::ReadNext(int fd, void* buffer, std::size_t size, int& error)
{
    DWORD got = 0;
    const auto wanted = static_cast<DWORD>(std::min(size, kLargestRead));
    if (::ReadFile(HandleOf(fd), buffer, wanted, &got, nullptr))
        return got;
    const DWORD code = ::GetLastError();
    // A pipe whose writer has gone counts as ended, not as failed.
    if (code == ERROR_HANDLE_EOF || code == ERROR_BROKEN_PIPE)
        return 0;
    error = static_cast<int>(code);
    return -1;
}

bool ReadOnlyFile::Probe(const wxString& path, std::int64_t* length, int& error)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!Attributes(path, data, error))
        return false;
    if (IsFolderOrDevice(data.dwFileAttributes))
    {
        // Clears the code so that the caller can tell a folder or device from a path that could
        // not be reached.
        error = 0;
        return false;
    }
    // Windows has no cheap "may I read this?" short of opening the file: the
    // rights sit in its security descriptor. A file that lists but cannot be
    // read is named when its pages are counted.
    if (length)
        *length = (static_cast<std::int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return true;
}

bool ReadOnlyFile::MayRead(const wxString& path, int& error)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    // A folder has attributes as well, so it passes as true without a type check.
    return Attributes(path, data, error);
}

std::string SystemErrorText(int error)
{
    return std::string(wxSysErrorMsgStr(static_cast<unsigned long>(error)).utf8_str());
}
