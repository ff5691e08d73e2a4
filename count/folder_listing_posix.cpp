#include "count/folder_listing.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>

namespace
{
bool IsDotOrDotDot(const char* name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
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
