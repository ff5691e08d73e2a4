#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <wx/string.h>

class ReadOnlyFile;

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

// Which file the open `file` is, in the same terms: two names of one file
// (hard links, a link to it) give the same identity.
bool IdentifyOpenFile(const ReadOnlyFile& file, FolderIdentity& identity);

// A name as the file system gives it: bytes on POSIX systems, UTF-16 on
// Windows. Entries are opened by it without turning it into text; only a
// path that is reported or counted is.
#ifdef _WIN32
using NativeName = std::wstring;
#else
using NativeName = std::string;
#endif

// What the listing learnt of an entry's type, links followed.
enum class EntryType
{
    Folder,
    RegularFile,
    OtherFile, // a FIFO, socket or device: never opened
    Unknown,   // the listing could not tell: a dangling link, a vanished entry
};

// What `path` names, links followed: a folder, a regular file, anything
// else, or (Unknown) nothing that can be reached, with the system's error
// code in `error`.
EntryType TypeOfPath(const wxString& path, int& error);

struct FolderEntry
{
    NativeName name;
    EntryType type = EntryType::Unknown;
};

// The entries of one folder in the order the file system lists them, "." and
// ".." left out, subfolders (links to folders included) apart from the rest.
struct FolderEntries
{
    std::vector<FolderEntry> folders;
    std::vector<FolderEntry> files;
};

// A folder held open while a walk is below it: its entries are listed,
// measured and opened relative to it, by their native names, so that no
// path is built or converted per entry. Move-only; closed when it goes.
class OpenFolder
{
public:
    OpenFolder() = default;
    ~OpenFolder();
    OpenFolder(OpenFolder&& other) noexcept;
    OpenFolder& operator=(OpenFolder&& other) noexcept;
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;

    // Opens the folder at `path`; false with the system's error code.
    bool Open(const wxString& path, int& error);
    // Opens the subfolder `name` of `parent`; false with the system's error
    // code.
    bool OpenIn(const OpenFolder& parent, const NativeName& name, int& error);
    void Close();

    // Closes the handle but keeps the folder's place in the walk: it is to
    // be opened again (ReopenAsParentOf(), OpenIn()) before it is used. A walk
    // deep below the file-descriptor limit lets go of the folders above.
    // Where no handle is held (Windows, which reaches entries by their
    // paths), nothing changes.
    void LetGoOfHandle();
    bool HoldsHandle() const;

    // Opens this folder, let go of, again as the folder above `child`:
    // true when that is the folder `identity` names. A folder reached
    // through a link has another folder above it, and is opened again from
    // the one it was opened in.
    bool ReopenAsParentOf(const OpenFolder& child, const FolderIdentity& identity, int& error);

    // Reads every entry into `entries`; false with the system's error code.
    // Only while the handle is held, as is Identify().
    bool List(FolderEntries& entries, int& error) const;

    // Which folder this is, and which folder the entry `name` leads to.
    bool Identify(FolderIdentity& identity) const;
    bool IdentifyEntry(const NativeName& name, FolderIdentity& identity) const;

    // Opens `entry` for reading when it is a regular file, with its length
    // from the open handle, as ReadOnlyFile::Open() does for a path. False
    // with `error` 0 for anything else, the system's error code when it
    // cannot be opened.
    bool OpenFile(const FolderEntry& entry, ReadOnlyFile& file, std::int64_t& length,
                  int& error) const;

    // ReadOnlyFile::Probe() for `entry`: true with its length when it is a
    // regular file this process may read.
    bool Measure(const FolderEntry& entry, std::int64_t& length, int& error) const;

    // ReadOnlyFile::MayRead() for `entry`: false with the system's error
    // code for a regular file that may not be read or an entry that leads
    // nowhere; an entry the listing knows is no regular file costs nothing.
    bool MayRead(const FolderEntry& entry, int& error) const;

    // `name` as text, as wx's listing gives it; empty when the file-name
    // encoding cannot turn it into text.
    static wxString NameText(const NativeName& name);

private:
#ifdef _WIN32
    // The path of `name` in this folder.
    wxString EntryPath(const NativeName& name) const;
    // Entries are reached through the folder's path.
    wxString m_path;
#else
    // Entries are reached through the descriptor by their names alone, so
    // no path grows with the depth of the tree.
    int m_descriptor = -1;
#endif
};

// Entries' names turned into text as OpenFolder::NameText() turns them, each
// appended to a path that is kept from name to name, so that a walk of many
// files makes no string per name. A name of plain ASCII is copied as it is
// where the file-name encoding reads ASCII as itself, which every encoding
// used for names does (looked at once, when this is made): the conversion
// cost more than the rest of a small file's count outside the system.
class NameTexts
{
public:
    // Looks at the file-name encoding as it is now.
    NameTexts();

    // Appends `name` as text to `text`; false, with `text` as it was, when
    // the file-name encoding cannot turn it into text. `asItself`, when
    // given, tells whether the text is the name's own characters (each byte
    // widened, on POSIX systems), which the name's own tail then decides.
    bool Append(wxString& text, const NativeName& name, bool* asItself = nullptr) const;

private:
    bool m_asciiAsItself = false;
};
