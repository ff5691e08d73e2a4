#include "count/tree_walk.h"

#include <cstddef>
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
// Folder handles held at once, at most, by a walk through open folders: the
// root's and those of the folders nearest the one being walked. The folders
// further up are let go of and opened again, through ".." of the one below
// or from the nearest one held, when the walk comes back to them. So a tree
// of any depth is walked with a bounded number of descriptors, each entry
// reached by its name alone however long its path, and descriptors are left
// for the files being counted.
constexpr std::size_t kMaxHeldFolders = 128;

// Entries a folder's listing may leave room for to be kept for the next
// folder, at most: a walk of many small folders then grows no list anew in
// each, and one very large folder does not hold on to its room once done.
constexpr std::size_t kMaxKeptEntries = std::size_t{1} << 16;

// One folder on the way down from the root.
struct Level
{
    OpenFolder folder;
    NativeName name; // in the folder above
    FolderIdentity identity{};
    bool identified = false;
    FolderEntries entries;
    std::size_t nextFolder = 0; // the first subfolder not yet walked
    std::size_t prefixLength;   // of the walk's prefix when this folder is walked
};

// Opens `levels`.back(), let go of, again, now that the walk has come back
// from `child` below it. False with the system's error code when it is no
// longer there; 0 when something else has taken its place.
bool Reopen(std::vector<Level>& levels, const OpenFolder& child, int& error)
{
    Level& target = levels.back();
    error = 0;
    if (target.identified && target.folder.ReopenAsParentOf(child, target.identity, error))
        return true;
    // Down by the names from the nearest folder held; the root always is.
    std::size_t held = levels.size() - 1;
    while (!levels[held].folder.HoldsHandle())
        --held;
    for (std::size_t i = held + 1; i < levels.size(); ++i)
    {
        Level& level = levels[i];
        FolderIdentity identity;
        if (!level.folder.OpenIn(levels[i - 1].folder, level.name, error))
            return false;
        if (level.identified && (!level.folder.Identify(identity) || identity != level.identity))
        {
            error = 0;
            return false;
        }
        // Only the nearest stay held.
        if (i != held + 1 && levels.size() - i > kMaxHeldFolders)
            levels[i - 1].folder.LetGoOfHandle();
    }
    return true;
}
} // namespace

bool WalkTreeThroughFolders(const wxString& folder, FolderVisitor& visitor)
{
    std::vector<Level> levels(1);
    int error = 0;
    if (folder.empty() || !levels[0].folder.Open(folder, error) ||
        !levels[0].folder.List(levels[0].entries, error))
        return false;
    // One prefix for the whole walk, a name added on the way down and taken
    // off on the way up: paths cost no more than the deepest one.
    wxString prefix = folder;
    while (!prefix.empty() && prefix.Last() == wxFILE_SEP_PATH)
        prefix.RemoveLast();
    prefix += wxFILE_SEP_PATH;
    levels[0].prefixLength = prefix.length();
    // The lists of the folder last walked, emptied, for the next one.
    FolderEntries spare;

    while (!levels.empty())
    {
        Level& level = levels.back();
        if (level.nextFolder < level.entries.folders.size())
        {
            const FolderEntry& entry = level.entries.folders[level.nextFolder++];
            // A name that the file-name encoding cannot turn into text is
            // passed over, as the path walk's listing does.
            const wxString name = OpenFolder::NameText(entry.name);
            if (name.empty())
                continue;
            prefix.Truncate(level.prefixLength);
            prefix += name;
            OpenFolder inner;
            const wxDirTraverseResult entered =
                visitor.OnFolderEntry(level.folder, entry.name, prefix, inner);
            if (entered == wxDIR_STOP)
                return true;
            if (entered != wxDIR_CONTINUE)
                continue;
            Level next;
            next.entries = std::move(spare);
            next.entries.folders.clear();
            next.entries.files.clear();
            if (!inner.List(next.entries, error))
            {
                if (visitor.OnUnlistable(prefix, error) == wxDIR_STOP)
                    return true;
                continue;
            }
            next.identified = inner.Identify(next.identity);
            next.folder = std::move(inner);
            next.name = entry.name;
            prefix += wxFILE_SEP_PATH;
            next.prefixLength = prefix.length();
            levels.push_back(std::move(next));
            if (levels.size() > kMaxHeldFolders)
                levels[levels.size() - kMaxHeldFolders].folder.LetGoOfHandle();
            continue;
        }
        prefix.Truncate(level.prefixLength);
        for (const FolderEntry& entry : level.entries.files)
        {
            if (visitor.OnFileEntry(level.folder, entry, prefix) == wxDIR_STOP)
                return true;
        }
        // Back up, with the folder above held again.
        Level done = std::move(levels.back());
        levels.pop_back();
        while (!levels.empty() && !levels.back().folder.HoldsHandle())
        {
            if (Reopen(levels, done.folder, error))
                break;
            // Gone, or something else in its place: what is left of it is
            // not walked.
            const std::size_t length = levels.back().prefixLength;
            prefix.Truncate(length > 0 ? length - 1 : 0);
            if (visitor.OnUnlistable(prefix, error) == wxDIR_STOP)
                return true;
            done = std::move(levels.back());
            levels.pop_back();
        }
        if (done.entries.folders.capacity() + done.entries.files.capacity() <= kMaxKeptEntries)
            spare = std::move(done.entries);
    }
    return true;
}
