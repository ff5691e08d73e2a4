#include "count/folder_listing.h"

#include <windows.h>

#include "pages/windows_path.h"

namespace
{
bool IsDotOrDotDot(const wchar_t* name)
{
    return name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0'));
}

std::wstring Pattern(const wxString& folder)
{
    std::wstring pattern = WindowsLongPath(folder);
    if (!pattern.empty() && pattern.back() != L'\\')
        pattern += L'\\';
    return pattern + L'*';
}

// A handle on the folder itself, links and junctions followed, or
// INVALID_HANDLE_VALUE with the reason in GetLastError().
HANDLE OpenFolder(const wxString& folder)
{
    // Opening a folder takes FILE_FLAG_BACKUP_SEMANTICS; asking for no access
    // at all is enough to read its identity and needs no rights.
    return ::CreateFileW(WindowsLongPath(folder).c_str(), 0,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}
} // namespace

bool ListFolder(const wxString& folder, FolderListing& listing)
{
    if (folder.empty())
        return false;
    WIN32_FIND_DATAW entry;
    // The basic level skips the short 8.3 names, which nothing here needs.
    const HANDLE find =
        ::FindFirstFileExW(Pattern(folder).c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch,
                           nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (find == INVALID_HANDLE_VALUE)
        return ::GetLastError() == ERROR_FILE_NOT_FOUND; // an empty drive root
    do
    {
        if (IsDotOrDotDot(entry.cFileName))
            continue;
        // Hidden and system entries are listed like any other. A link or
        // junction to a folder carries the folder attribute as well.
        const bool isFolder = (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        (isFolder ? listing.folders : listing.files).emplace_back(entry.cFileName);
    } while (::FindNextFileW(find, &entry));
    ::FindClose(find);
    return true;
}

int FolderOpenError(const wxString& folder)
{
    WIN32_FIND_DATAW entry;
    const HANDLE find = ::FindFirstFileExW(Pattern(folder).c_str(), FindExInfoBasic, &entry,
                                           FindExSearchNameMatch, nullptr, 0);
    if (find == INVALID_HANDLE_VALUE)
    {
        const DWORD error = ::GetLastError();
        return error == ERROR_FILE_NOT_FOUND ? 0 : static_cast<int>(error);
    }
    ::FindClose(find);
    return 0;
}

bool IdentifyFolder(const wxString& path, FolderIdentity& identity)
{
    const HANDLE folder = OpenFolder(path);
    if (folder == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION info;
    const bool known = ::GetFileInformationByHandle(folder, &info) != 0;
    ::CloseHandle(folder);
    if (!known)
        return false;
    identity = {info.dwVolumeSerialNumber,
                (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
    return true;
}
