#include "count/tree_walk.h"

#include <dirent.h>
#include <sys/stat.h>

#include <utility>
#include <vector>

#include <wx/dir.h>
#include <wx/filefn.h>

namespace
{
struct Listing
{
    std::vector<wxString> folders; // in listing order
    std::vector<wxString> files;   // everything else, in listing order
};

bool IsDotOrDotDot(const char* name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// Lists `folder` once. A link counts as a folder when it leads to one; a
// link that leads nowhere is listed as a file, as wx lists it.
bool List(const wxString& folder, Listing& listing)
{
    DIR* dir = ::opendir(folder.fn_str());
    if (!dir)
        return false;
    const int fd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir))
    {
        if (IsDotOrDotDot(entry->d_name))
            continue;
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

// Walks a listed folder whose paths start with `prefix`; false once the
// sink has stopped the walk.
bool WalkListed(const wxString& prefix, const Listing& listing, wxDirTraverser& sink)
{
    for (const wxString& name : listing.folders)
    {
        const wxString path = prefix + name;
        const wxDirTraverseResult entered = sink.OnDir(path);
        if (entered == wxDIR_STOP)
            return false;
        if (entered != wxDIR_CONTINUE)
            continue;

        Listing inner;
        bool listed = List(path, inner);
        while (!listed)
        {
            const wxDirTraverseResult answer = sink.OnOpenError(path);
            if (answer == wxDIR_STOP)
                return false;
            if (answer != wxDIR_CONTINUE)
                break;
            listed = List(path, inner);
        }
        if (listed && !WalkListed(path + wxFILE_SEP_PATH, inner, sink))
            return false;
    }
    for (const wxString& name : listing.files)
    {
        if (sink.OnFile(prefix + name) == wxDIR_STOP)
            return false;
    }
    return true;
}
} // namespace

bool WalkTree(const wxString& folder, wxDirTraverser& sink)
{
    Listing listing;
    if (folder.empty() || !List(folder, listing))
        return false;
    // Paths are the folder's name as given, trailing separators dropped,
    // joined with the names below it.
    wxString prefix = folder;
    while (!prefix.empty() && prefix.Last() == wxFILE_SEP_PATH)
        prefix.RemoveLast();
    WalkListed(prefix + wxFILE_SEP_PATH, listing, sink);
    return true;
}
