#pragma once

#include <wx/dir.h>
#include <wx/string.h>

#include "count/folder_listing.h"

// Walks every file and subfolder below `folder`, hidden ones included, with
// `sink`, the way wxDir::Traverse() does: in each folder the subfolders
// first (links to folders included), each one depth-first, then the other
// entries, both in the order the file system lists them; OnDir() decides
// whether a subfolder is entered, OnOpenError() what happens to one that
// cannot be listed, and wxDIR_STOP from any of them ends the whole walk.
//
// Unlike wxDir it lists each folder once and takes the entries' types from
// the listing, where wxDir lists every folder twice and asks the file system
// for the type of every entry in both listings: four system calls per file
// and pass that the count does not need.
//
// An empty folder name walks nothing (rather than some default folder), and
// so does a folder that cannot be listed; neither is an error of ours, and no
// assertion can fire. Returns whether the folder could be listed.
bool WalkTree(const wxString& folder, wxDirTraverser& sink);

class OpenFolder;
struct FolderEntry;

// What a walk through open folders asks of whoever it visits.
class FolderVisitor
{
public:
    virtual ~FolderVisitor() = default;

    // A subfolder `name` of `parent`, at `path`: opens it into `opened` and
    // returns wxDIR_CONTINUE to have it walked, wxDIR_IGNORE to pass over it
    // (reached before, or it could not be opened) or wxDIR_STOP.
    virtual wxDirTraverseResult OnFolderEntry(const OpenFolder& parent, const NativeName& name,
                                              const wxString& path, OpenFolder& opened) = 0;
    // A subfolder was opened but could not be listed.
    virtual wxDirTraverseResult OnUnlistable(const wxString& path, int error) = 0;
    // Any other entry of `folder`, whose path is `prefix` joined with the
    // entry's name.
    virtual wxDirTraverseResult OnFileEntry(const OpenFolder& folder, const FolderEntry& entry,
                                            const wxString& prefix) = 0;
};

// The same walk as WalkTree(), in the same order, through open folders: each
// folder is opened once, relative to the one it is in, and its entries are
// reached through it by the names the file system gives, with no path built
// or converted unless the visitor asks for one. The walk goes to any depth,
// whatever the system's limit on the length of a path: it holds the handles
// of the root and of the folders nearest the one being walked, a bounded
// number, and opens the others again on its way back up. A folder that is
// gone by then, or has been replaced, is reported unlistable and the rest of
// it is not walked. Returns whether `folder` could be listed.
bool WalkTreeThroughFolders(const wxString& folder, FolderVisitor& visitor);
