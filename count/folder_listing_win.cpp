#include "count/folder_listing.h"

#include <windows.h>

#include <io.h>

#include <string>
#include <utility>

#include <wx/filefn.h>

#include "files/read_only_file.h"
#include "files/windows_path.h"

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
HANDLE OpenFolderHandle(const wxString& folder)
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
    const HANDLE folder = OpenFolderHandle(path);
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

bool IdentifyOpenFile(const ReadOnlyFile& file, FolderIdentity& identity)
{
    if (!file.IsOpen())
        return false;
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(file.Descriptor()));
    BY_HANDLE_FILE_INFORMATION info;
    if (handle == INVALID_HANDLE_VALUE || !::GetFileInformationByHandle(handle, &info))
        return false;
    identity = {info.dwVolumeSerialNumber,
                (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
    return true;
}

EntryType TypeOfPath(const wxString& path, int& error)
{
    error = 0;
    if (path.empty())
    {
        error = ERROR_PATH_NOT_FOUND;
        return EntryType::Unknown;
    }
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!::GetFileAttributesExW(WindowsLongPath(path).c_str(), GetFileExInfoStandard, &data))
    {
        error = static_cast<int>(::GetLastError());
        return EntryType::Unknown;
    }
    // A link or junction to a folder carries the folder attribute as well,
    // as in a listing.
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return EntryType::Folder;
    return (data.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) != 0 ? EntryType::OtherFile
                                                                : EntryType::RegularFile;
}

// Windows has no opening relative to a folder handle that the C runtime's
// descriptors could use; entries are reached by the folder's path joined
// with their names, all in UTF-16, which is what wxString holds here.

OpenFolder::~OpenFolder()
{
    Close();
}

OpenFolder::OpenFolder(OpenFolder&& other) noexcept : m_path(std::move(other.m_path))
{
    other.Close();
}

OpenFolder& OpenFolder::operator=(OpenFolder&& other) noexcept
{
    if (this != &other)
    {
        m_path = std::move(other.m_path);
        other.Close();
    }
    return *this;
}

void OpenFolder::Close()
{
    m_path.clear();
}

void OpenFolder::LetGoOfHandle()
{
    // Entries are reached by path here anyway.
}

bool OpenFolder::HoldsHandle() const
{
    return true;
}

bool OpenFolder::ReopenAsParentOf(const OpenFolder&, const FolderIdentity& identity, int& error)
{
    // The folder never let go of its path, which reaches it at any length.
    error = 0;
    FolderIdentity found;
    return !m_path.empty() && IdentifyFolder(m_path, found) && found == identity;
}

bool OpenFolder::Open(const wxString& path, int& error)
{
    // A folder that cannot be listed is found when it is listed.
    error = 0;
    m_path = path;
    return !path.empty();
}

bool OpenFolder::OpenIn(const OpenFolder& parent, const NativeName& name, int& error)
{
    return Open(parent.EntryPath(name), error);
}

wxString OpenFolder::EntryPath(const NativeName& name) const
{
    if (!m_path.empty() && (m_path.Last() == L'\\' || m_path.Last() == L'/'))
        return m_path + wxString(name);
    return m_path + wxFILE_SEP_PATH + wxString(name);
}

bool OpenFolder::List(FolderEntries& entries, int& error) const
{
    error = 0;
    if (m_path.empty())
        return false;
    WIN32_FIND_DATAW entry;
    const HANDLE find =
        ::FindFirstFileExW(Pattern(m_path).c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch,
                           nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (find == INVALID_HANDLE_VALUE)
    {
        const DWORD code = ::GetLastError();
        if (code == ERROR_FILE_NOT_FOUND)
            return true; // an empty drive root
        error = static_cast<int>(code);
        return false;
    }
    do
    {
        if (IsDotOrDotDot(entry.cFileName))
            continue;
        // A link or junction to a folder carries the folder attribute as
        // well; a link to a file is looked at when it is opened.
        const DWORD attributes = entry.dwFileAttributes;
        EntryType type = EntryType::RegularFile;
        if (attributes & FILE_ATTRIBUTE_DIRECTORY)
            type = EntryType::Folder;
        else if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
            type = EntryType::Unknown;
        else if (attributes & FILE_ATTRIBUTE_DEVICE)
            type = EntryType::OtherFile;
        (type == EntryType::Folder ? entries.folders : entries.files)
            .push_back(FolderEntry{entry.cFileName, type});
    } while (::FindNextFileW(find, &entry));
    ::FindClose(find);
    return true;
}

bool OpenFolder::Identify(FolderIdentity& identity) const
{
    return IdentifyFolder(m_path, identity);
}

bool OpenFolder::IdentifyEntry(const NativeName& name, FolderIdentity& identity) const
{
    return IdentifyFolder(EntryPath(name), identity);
}

bool OpenFolder::OpenFile(const FolderEntry& entry, ReadOnlyFile& file, std::int64_t& length,
                          int& error) const
{
    error = 0;
    if (entry.type == EntryType::OtherFile || entry.type == EntryType::Folder)
        return false;
    std::string reason;
    if (!file.Open(EntryPath(entry.name), reason, &error))
        return false;
    length = file.Length();
    return true;
}

bool OpenFolder::Measure(const FolderEntry& entry, std::int64_t& length, int& error) const
{
    error = 0;
    if (entry.type == EntryType::OtherFile || entry.type == EntryType::Folder)
        return false;
    return ReadOnlyFile::Probe(EntryPath(entry.name), &length, error);
}

bool OpenFolder::MayRead(const FolderEntry& entry, int& error) const
{
    if (entry.type == EntryType::OtherFile || entry.type == EntryType::Folder)
        return true;
    return ReadOnlyFile::MayRead(EntryPath(entry.name), error);
}

wxString OpenFolder::NameText(const NativeName& name)
{
    return wxString(name);
}

// Names are UTF-16 already, as wx's strings are: nothing to look at.
NameTexts::NameTexts() : m_asciiAsItself(true) {}

bool NameTexts::Append(wxString& text, const NativeName& name, bool* asItself) const
{
    if (asItself)
        *asItself = !name.empty();
    if (name.empty())
        return false;
    text.append(name.c_str(), name.size());
    return true;
}
