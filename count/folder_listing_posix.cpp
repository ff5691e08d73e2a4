#include "count/folder_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <string>
#include <utility>

#include "files/read_only_file.h"

namespace
{
// Looks `where` up in the folder `base`: true for a regular file, with
// `info` filled; false for anything else, with the system's error code in
// `error` when the lookup itself failed and 0 when it found another type.
bool StatRegular(int base, const char* where, struct stat& info, int& error)
{
    if (::fstatat(base, where, &info, 0) != 0)
    {
        error = errno;
        return false;
    }
    error = 0;
    return S_ISREG(info.st_mode);
}

bool IsDotOrDotDot(const char* name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

EntryType TypeOf(const struct stat& info)
{
    if (S_ISDIR(info.st_mode))
        return EntryType::Folder;
    return S_ISREG(info.st_mode) ? EntryType::RegularFile : EntryType::OtherFile;
}

// The type the listing gives, asking the entry itself only for links and on
// file systems that do not say.
EntryType ListedType(int folder, const dirent& entry)
{
    switch (entry.d_type)
    {
    case DT_DIR:
        return EntryType::Folder;
    case DT_REG:
        return EntryType::RegularFile;
    case DT_LNK:
    case DT_UNKNOWN:
    {
        struct stat info;
        if (::fstatat(folder, entry.d_name, &info, 0) != 0)
            return EntryType::Unknown;
        return TypeOf(info);
    }
    default:
        return EntryType::OtherFile;
    }
}

int OpenFolderAt(int parent, const char* name)
{
    return ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}
} // namespace

bool ListFolder(const wxString& folder, FolderListing& listing)
{
    DIR* dir = ::opendir(folder.fn_str());
    if (!dir)
        return false;
    const int fd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir))
    {
        if (IsDotOrDotDot(entry->d_name))
            continue;
        // The listing tells the type; only links, and file systems that do
        // not say, cost a look at the entry itself.
        bool isFolder = entry->d_type == DT_DIR;
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN)
        {
            struct stat info;
            isFolder = ::fstatat(fd, entry->d_name, &info, 0) == 0 && S_ISDIR(info.st_mode);
        }
        // A name that the file-name encoding cannot turn into text cannot be
        // opened through wx either; wx's listing passes over it too.
        wxString name(entry->d_name, *wxConvFileName);
        if (name.empty())
            continue;
        (isFolder ? listing.folders : listing.files).push_back(std::move(name));
    }
    ::closedir(dir);
    return true;
}

int FolderOpenError(const wxString& folder)
{
    DIR* dir = ::opendir(folder.fn_str());
    if (!dir)
        return errno;
    ::closedir(dir);
    return 0;
}

bool IdentifyFolder(const wxString& path, FolderIdentity& identity)
{
    struct stat info;
    if (::stat(path.fn_str(), &info) != 0)
        return false;
    identity = {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
    return true;
}

bool IdentifyOpenFile(const ReadOnlyFile& file, FolderIdentity& identity)
{
    struct stat info;
    if (!file.IsOpen() || ::fstat(file.Descriptor(), &info) != 0)
        return false;
    identity = {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
    return true;
}

EntryType TypeOfPath(const wxString& path, int& error)
{
    struct stat info;
    error = 0;
    if (path.empty() || ::stat(path.fn_str(), &info) != 0)
    {
        error = path.empty() ? ENOENT : errno;
        return EntryType::Unknown;
    }
    if (S_ISDIR(info.st_mode))
        return EntryType::Folder;
    return S_ISREG(info.st_mode) ? EntryType::RegularFile : EntryType::OtherFile;
}

OpenFolder::~OpenFolder()
{
    Close();
}

OpenFolder::OpenFolder(OpenFolder&& other) noexcept
    : m_descriptor(std::exchange(other.m_descriptor, -1))
{
}

OpenFolder& OpenFolder::operator=(OpenFolder&& other) noexcept
{
    if (this != &other)
    {
        Close();
        m_descriptor = std::exchange(other.m_descriptor, -1);
    }
    return *this;
}

void OpenFolder::LetGoOfHandle()
{
    Close();
}

bool OpenFolder::HoldsHandle() const
{
    return m_descriptor >= 0;
}

bool OpenFolder::ReopenAsParentOf(const OpenFolder& child, const FolderIdentity& identity,
                                  int& error)
{
    Close();
    const int fd = OpenFolderAt(child.m_descriptor, "..");
    if (fd < 0)
    {
        error = errno;
        return false;
    }
    m_descriptor = fd;
    FolderIdentity found;
    if (Identify(found) && found == identity)
        return true;
    Close();
    error = 0;
    return false;
}

void OpenFolder::Close()
{
    if (m_descriptor >= 0)
        ::close(std::exchange(m_descriptor, -1));
}

bool OpenFolder::Open(const wxString& path, int& error)
{
    Close();
    m_descriptor = OpenFolderAt(AT_FDCWD, path.fn_str());
    if (m_descriptor < 0)
    {
        error = errno;
        return false;
    }
    return true;
}

bool OpenFolder::OpenIn(const OpenFolder& parent, const NativeName& name, int& error)
{
    Close();
    m_descriptor = OpenFolderAt(parent.m_descriptor, name.c_str());
    if (m_descriptor < 0)
    {
        error = errno;
        return false;
    }
    return true;
}

bool OpenFolder::List(FolderEntries& entries, int& error) const
{
    // The stream takes a descriptor of its own, so that ours stays open for
    // the entries after the listing is closed.
    const int copy = ::fcntl(m_descriptor, F_DUPFD_CLOEXEC, 0);
    if (copy < 0)
    {
        error = errno;
        return false;
    }
    DIR* dir = ::fdopendir(copy);
    if (!dir)
    {
        error = errno;
        ::close(copy);
        return false;
    }
    errno = 0;
    while (const dirent* entry = ::readdir(dir))
    {
        if (!IsDotOrDotDot(entry->d_name))
        {
            const EntryType type = ListedType(m_descriptor, *entry);
            (type == EntryType::Folder ? entries.folders : entries.files)
                .push_back(FolderEntry{entry->d_name, type});
        }
        errno = 0;
    }
    error = errno;
    ::closedir(dir);
    return error == 0;
}

bool OpenFolder::Identify(FolderIdentity& identity) const
{
    struct stat info;
    if (::fstat(m_descriptor, &info) != 0)
        return false;
    identity = {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
    return true;
}

bool OpenFolder::IdentifyEntry(const NativeName& name, FolderIdentity& identity) const
{
    struct stat info;
    if (::fstatat(m_descriptor, name.c_str(), &info, 0) != 0)
        return false;
    identity = {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
    return true;
}

bool OpenFolder::OpenFile(const FolderEntry& entry, ReadOnlyFile& file, std::int64_t& length,
                          int& error) const
{
    const char* const where = entry.name.c_str();
    // What the listing saw stands in for a look before the open: a FIFO is
    // never opened (that disturbs its writer), nor is a device (that may set
    // up hardware). Only an entry of unknown type is looked at first, which
    // also names the reason one that leads nowhere cannot be opened.
    error = 0;
    if (entry.type == EntryType::OtherFile || entry.type == EntryType::Folder)
        return false;
    struct stat info;
    if (entry.type == EntryType::Unknown && !StatRegular(m_descriptor, where, info, error))
        return false;
    // Should a FIFO have taken the name since it was listed, O_NONBLOCK keeps
    // open() from waiting for its writer; the type is then checked on the
    // descriptor itself. On the regular file that is kept the flag does
    // nothing, so it is left set.
    const int fd = ::openat(m_descriptor, where, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
    {
        error = errno;
        return false;
    }
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
    {
        ::close(fd);
        return false;
    }
    length = static_cast<std::int64_t>(info.st_size);
    file = ReadOnlyFile(fd);
    return true;
}

bool OpenFolder::Measure(const FolderEntry& entry, std::int64_t& length, int& error) const
{
    const char* const where = entry.name.c_str();
    error = 0;
    if (entry.type == EntryType::OtherFile || entry.type == EntryType::Folder)
        return false;
    struct stat info;
    if (!StatRegular(m_descriptor, where, info, error))
        return false;
    if (::faccessat(m_descriptor, where, R_OK, 0) != 0)
    {
        error = errno;
        return false;
    }
    length = static_cast<std::int64_t>(info.st_size);
    return true;
}

bool OpenFolder::MayRead(const FolderEntry& entry, int& error) const
{
    const char* const where = entry.name.c_str();
    if (entry.type == EntryType::OtherFile || entry.type == EntryType::Folder)
        return true;
    if (::faccessat(m_descriptor, where, R_OK, 0) == 0)
        return true;
    const int accessError = errno;
    // Only a regular file is worth a message; the type is looked at on this
    // rare path alone.
    struct stat info;
    if (!StatRegular(m_descriptor, where, info, error))
        return error == 0;
    error = accessError;
    return false;
}

wxString OpenFolder::NameText(const NativeName& name)
{
    return wxString(name.c_str(), *wxConvFileName);
}

namespace
{
// Whether the file-name encoding turns every ASCII character but NUL into
// itself, alone and all in a row: one that shifts state on some of them
// (ISO-2022, UTF-7, HZ) or maps one elsewhere (a yen sign for the
// backslash) fails one of the two.
bool AsciiReadsAsItself()
{
    std::string all;
    for (int code = 1; code < 0x80; ++code)
        all += static_cast<char>(code);
    const wxString whole(all.c_str(), *wxConvFileName);
    if (whole.length() != all.size())
        return false;
    for (std::size_t i = 0; i < all.size(); ++i)
    {
        const char single[2] = {all[i], '\0'};
        const wxString alone(single, *wxConvFileName);
        const auto code = static_cast<wchar_t>(all[i]);
        if (whole[i] != code || alone.length() != 1 || alone[0] != code)
            return false;
    }
    return true;
}
} // namespace

NameTexts::NameTexts() : m_asciiAsItself(AsciiReadsAsItself()) {}

bool NameTexts::Append(wxString& text, const NativeName& name, bool* asItself) const
{
    if (asItself)
        *asItself = false;
    if (m_asciiAsItself && !name.empty())
    {
        // Widened a stretch at a time through a buffer on the stack, and
        // looked at as a whole: nearly every name is plain ASCII.
        const std::size_t length = text.length();
        wchar_t wide[256];
        unsigned all = 0;
        for (std::size_t from = 0; from < name.size() && all < 0x80; from += std::size(wide))
        {
            const std::size_t count = std::min(std::size(wide), name.size() - from);
            for (std::size_t i = 0; i < count; ++i)
            {
                const auto byte = static_cast<unsigned char>(name[from + i]);
                all |= byte;
                wide[i] = static_cast<wchar_t>(byte);
            }
            if (all < 0x80)
                text.append(wide, count);
        }
        if (all < 0x80)
        {
            if (asItself)
                *asItself = true;
            return true;
        }
        text.Truncate(length);
    }
    const wxString converted = OpenFolder::NameText(name);
    if (converted.empty())
        return false;
    text += converted;
    return true;
}
