#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include <wx/string.h>

// The file system's side of a tree walk, one implementation per platform
// (folder_listing_posix.cpp, folder_listing_win.cpp), picked by the build.

// The names in one folder, read in one go: the subfolders (links and
// junctions that lead to folders included) and everything else, each in the
// order the file system lists them, "." and ".." left out.
struct FolderListing
{
    std::vector<wxString> folders;
    std::vector<wxString> files;
};

// Lists `folder`; false when it cannot be listed. A name that cannot be
// turned into text is passed over, as wx's own listing does.
bool ListFolder(const wxString& folder, FolderListing& listing);

// Why `folder` cannot be listed: the system's error code, or 0 when it can.
int FolderOpenError(const wxString& folder);

// Which folder `path` is, wherever links led to it: two folders are the same
// exactly when their identities are equal.
using FolderIdentity = std::pair<std::uint64_t, std::uint64_t>;
bool IdentifyFolder(const wxString& path, FolderIdentity& identity);
