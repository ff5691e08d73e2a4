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
