#include "count/tree_walk.h"

#include <utility>
#include <vector>

#include <wx/dir.h>
#include <wx/filefn.h>

#include "count/folder_listing.h"

namespace
{
// Walks a listed folder whose paths start with `prefix`; false once the
// sink has stopped the walk.
bool WalkListed(const wxString& prefix, const FolderListing& listing, wxDirTraverser& sink)
{
    for (const wxString& name : listing.folders)
    {
        const wxString path = prefix + name;
        const wxDirTraverseResult entered = sink.OnDir(path);
        if (entered == wxDIR_STOP)
            return false;
        if (entered != wxDIR_CONTINUE)
            continue;

        FolderListing inner;
        bool listed = ListFolder(path, inner);
        while (!listed)
        {
            const wxDirTraverseResult answer = sink.OnOpenError(path);
            if (answer == wxDIR_STOP)
                return false;
            if (answer != wxDIR_CONTINUE)
                break;
            listed = ListFolder(path, inner);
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
    FolderListing listing;
    if (folder.empty() || !ListFolder(folder, listing))
        return false;
    // Paths are the folder's name as given, trailing separators dropped,
    // joined with the names below it.
    wxString prefix = folder;
    while (!prefix.empty() && prefix.Last() == wxFILE_SEP_PATH)
        prefix.RemoveLast();
    WalkListed(prefix + wxFILE_SEP_PATH, listing, sink);
    return true;
}

namespace
{
// Folders held open at once, at most, by a walk through open folders: below
// that depth, folders are let go of once listed and their entries reached by
// path, so that a deep tree leaves descriptors for the files being counted.
constexpr int kMaxHeldFolders = 128;

// Walks the listed `entries` of the open `folder`, `depth` levels below the
// root, whose paths start with `prefix`; false once the visitor has stopped
// the walk.
bool WalkEntries(const OpenFolder& folder, const FolderEntries& entries, const wxString& prefix,
                 int depth, FolderVisitor& visitor)
{
    for (const FolderEntry& entry : entries.folders)
    {
        // A name that the file-name encoding cannot turn into text is passed
        // over, as the path walk's listing does.
        const wxString name = OpenFolder::NameText(entry.name);
        if (name.empty())
            continue;
        const wxString path = prefix + name;
        OpenFolder inner;
        const wxDirTraverseResult entered = visitor.OnFolderEntry(folder, entry.name, path, inner);
        if (entered == wxDIR_STOP)
            return false;
        if (entered != wxDIR_CONTINUE)
            continue;

        FolderEntries innerEntries;
        int error = 0;
        if (!inner.List(innerEntries, error))
        {
            if (visitor.OnUnlistable(path, error) == wxDIR_STOP)
                return false;
            continue;
        }
        if (depth + 1 >= kMaxHeldFolders)
            inner.LetGoOfHandle();
        if (!WalkEntries(inner, innerEntries, path + wxFILE_SEP_PATH, depth + 1, visitor))
            return false;
    }
    for (const FolderEntry& entry : entries.files)
    {
        if (visitor.OnFileEntry(folder, entry, prefix) == wxDIR_STOP)
            return false;
    }
    return true;
}
} // namespace

bool WalkTreeThroughFolders(const wxString& folder, FolderVisitor& visitor)
{
    OpenFolder root;
    FolderEntries entries;
    int error = 0;
    if (folder.empty() || !root.Open(folder, error) || !root.List(entries, error))
        return false;
    wxString prefix = folder;
    while (!prefix.empty() && prefix.Last() == wxFILE_SEP_PATH)
        prefix.RemoveLast();
    WalkEntries(root, entries, prefix + wxFILE_SEP_PATH, 0, visitor);
    return true;
}
