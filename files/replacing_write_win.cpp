#include "files/replacing_write.h"

#include <windows.h>

#include <algorithm>
#include <limits>
#include <string>

#include "files/windows_path.h"

namespace
{
bool WriteAll(HANDLE handle, std::string_view bytes)
{
    while (!bytes.empty())
    {
        // WriteFile takes its length as a DWORD, so a larger view goes out in pieces of at most
        // 2147483647 bytes: 5 GiB takes three full writes.
        const DWORD chunk = static_cast<DWORD>(
            std::min<std::size_t>(bytes.size(), std::numeric_limits<DWORD>::max() / 2));
        DWORD written = 0;
        if (!::WriteFile(handle, bytes.data(), chunk, &written, nullptr))
            return false;
        bytes.remove_prefix(written);
    }
    return true;
}

// The folder part of `path`: what comes before its last separator, or "."
// for a bare name.
wxString FolderOf(const wxString& path)
{
    const size_t separator = path.find_last_of("\\/");
    if (separator == wxString::npos)
        return ".";
    return path.substr(0, separator + 1);
}
} // namespace

int WriteReplacing(const wxString& path, ByteSource& source)
{
    if (path.empty())
        return ERROR_PATH_NOT_FOUND;
    // A short name of our own in the same folder, so that the move stays on
    // one volume; a name taken already is passed over for the next.
    const wxString folder = FolderOf(path);
    std::wstring temporary;
    HANDLE handle = INVALID_HANDLE_VALUE;
    const DWORD seed = ::GetCurrentProcessId() ^ ::GetTickCount();
    for (DWORD attempt = 0; attempt < 100 && handle == INVALID_HANDLE_VALUE; ++attempt)
    {
        wxString name = folder;
        if (!name.EndsWith("\\") && !name.EndsWith("/"))
            name += "\\";
        name += wxString::Format("~leaftally-%08lx.tmp",
                                 static_cast<unsigned long>(seed + attempt * 7919));
        temporary = WindowsLongPath(name);
        handle = ::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS)
            return static_cast<int>(::GetLastError());
    }
    if (handle == INVALID_HANDLE_VALUE)
        return ERROR_FILE_EXISTS;

    DWORD error = 0;
    for (std::string_view block;;)
    {
        int sourceError = 0;
        if (!source.NextBlock(block, sourceError))
        {
            // A source that failed without a reason must still fail the write.
            error = sourceError != 0 ? static_cast<DWORD>(sourceError) : ERROR_READ_FAULT;
            break;
        }
        if (block.empty())
            break;
        if (!WriteAll(handle, block))
        {
            error = ::GetLastError();
            break;
        }
    }
    if (error == 0 && !::FlushFileBuffers(handle))
        error = ::GetLastError();
    if (!::CloseHandle(handle) && error == 0)
        error = ::GetLastError();
    if (error == 0 && !::MoveFileExW(temporary.c_str(), WindowsLongPath(path).c_str(),
                                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        error = ::GetLastError();
    if (error != 0)
        ::DeleteFileW(temporary.c_str());
    return static_cast<int>(error);
}
