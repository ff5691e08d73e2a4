/*
 * Builds and removes the folder trees that tests work on, and reads files and listings back. The
 * constructor makes a fresh root, and each adding method turns its relative path into a full one
 * with PathOf; those that place a file or link first create its parent folders. Failures reach the
 * test as exceptions, except in the destructor.
 */
#include "tests/temp_tree.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

TempTree::TempTree() : m_root(MakeTempFolder("leaftally-test-").string()) {}

TempTree::~TempTree()
{
    std::error_code ignored;
    fs::remove_all(m_root, ignored); // does not follow links, so loops are safe
}

// An absolute path given here would replace the root instead of going below it.
std::string TempTree::PathOf(const std::string& relative) const
{
    return (fs::path(m_root) / relative).string();
}

void TempTree::MakeParents(const std::string& relative) const
{
    fs::create_directories(fs::path(PathOf(relative)).parent_path());
}

void TempTree::AddFile(const std::string& relative, const std::string& bytes)
{
    MakeParents(relative);
    std::ofstream out(PathOf(relative), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + relative);
}

void TempTree::AddFileOfSize(const std::string& relative, std::uint64_t size)
{
    AddFile(relative, std::string(size, 'x'));
}

void TempTree::AddSparseFile(const std::string& relative, std::uint64_t size,
                             const std::string& head)
{
    AddFile(relative, head);
    // Growing the file leaves a hole that reads as zeros; a size below the length of the head cuts
    // the head short.
    fs::resize_file(PathOf(relative), size);
}

void TempTree::AddCopyOf(const std::string& relative, const std::string& sourcePath)
{
    MakeParents(relative);
    fs::copy_file(sourcePath, PathOf(relative), fs::copy_options::overwrite_existing);
}

void TempTree::AddFolder(const std::string& relative)
{
    fs::create_directories(PathOf(relative));
}

void TempTree::AddSymlink(const std::string& relative, const std::string& target)
{
    MakeParents(relative);
    // The target is stored as given, not taken from the root: ".." in sub/up means the parent of
    // sub.
    fs::create_symlink(target, PathOf(relative));
}

std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that did not open yields no characters, hence the empty string.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::set<std::string> ListTree(const std::string& root)
{
    std::set<std::string> names;
    // Links to folders are not entered, so a loop cannot keep this going.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        names.insert(std::filesystem::relative(entry.path(), root).generic_string());
    return names;
}
