#pragma once

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>

// A new, empty folder under the system's temporary folder, its name starting
// with `prefix`; throws std::runtime_error when none can be made.
std::filesystem::path MakeTempFolder(const std::string& prefix);

// The bytes of the file at `path`; empty when it cannot be read.
std::string ReadWholeFile(const std::string& path);

// Every path below `root`, relative to it, with '/' between names.
std::set<std::string> ListTree(const std::string& root);

// A folder tree made for one test under the system's temporary folder and
// removed with everything in it when the object goes away. Paths given to
// the member functions are relative to the root.
class TempTree
{
public:
    TempTree();
    ~TempTree();
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    const std::string& Root() const { return m_root; }
    std::string PathOf(const std::string& relative) const;

    // Creates the folders on the way as needed.
    void AddFile(const std::string& relative, const std::string& bytes);
    void AddFileOfSize(const std::string& relative, std::uint64_t size);
    // A file of `size` bytes that takes no disk space beyond `head`, its
    // first bytes.
    void AddSparseFile(const std::string& relative, std::uint64_t size,
                       const std::string& head = std::string());
    void AddCopyOf(const std::string& relative, const std::string& sourcePath);
    void AddFolder(const std::string& relative);
    void AddSymlink(const std::string& relative, const std::string& target);
    // POSIX systems only; these two throw elsewhere.
    void AddFifo(const std::string& relative);
    // A Unix-domain socket bound at the path; nothing listens on it.
    void AddSocket(const std::string& relative);

private:
    void MakeParents(const std::string& relative) const;

    std::string m_root;
};

// Points the system's temporary folder, as this process sees it, at
// `folder` for as long as the object lives: TMPDIR on POSIX systems, TMP on
// Windows. Folders made with MakeTempFolder() meanwhile go there too.
class TemporaryFolderSetting
{
public:
    explicit TemporaryFolderSetting(const std::filesystem::path& folder);
    ~TemporaryFolderSetting();
    TemporaryFolderSetting(const TemporaryFolderSetting&) = delete;
    TemporaryFolderSetting& operator=(const TemporaryFolderSetting&) = delete;

private:
    bool m_wasSet = false;
    std::filesystem::path m_previous;
};
