#pragma once

// Helpers shared by the page counter tests.

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <wx/string.h>

#include "tests/temp_tree.h"

// A heap copy of some bytes, exactly as long as they are, so that a read one
// byte past the end is a heap overflow that AddressSanitizer reports.
class ExactBytes
{
public:
    explicit ExactBytes(const std::string& bytes)
        : m_size(bytes.size()), m_data(new unsigned char[bytes.size() == 0 ? 1 : bytes.size()])
    {
        std::memcpy(m_data.get(), bytes.data(), bytes.size());
    }

    // Null for an empty string: callers must cope with what malloc(0) may give.
    const unsigned char* Data() const { return m_size == 0 ? nullptr : m_data.get(); }
    std::size_t Size() const { return m_size; }

private:
    std::size_t m_size;
    std::unique_ptr<unsigned char[]> m_data;
};

// Builds a std::string from a literal that may hold NUL bytes.
template <std::size_t N> std::string Bytes(const char (&literal)[N])
{
    return std::string(literal, N - 1);
}

// A fresh folder under the system's temporary folder, removed with everything
// in it when the test ends.
class PagesTempDir : public testing::Test
{
protected:
    void SetUp() override { m_dir = MakeTempFolder("leaftally-pages-"); }

    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }

    // Writes `bytes` to a file `name` in the folder and returns its full path.
    wxString WriteFile(const std::string& name, const std::string& bytes) const
    {
        const std::filesystem::path path = m_dir / name;
        std::ofstream out(path, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        EXPECT_TRUE(out) << "cannot write " << path;
        return PathOf(name);
    }

    wxString PathOf(const std::string& name) const
    {
        return wxString::FromUTF8((m_dir / name).string());
    }

    std::filesystem::path m_dir;
};

// The committed sample files.
inline wxString TestDataPath(const char* name)
{
    return wxString::FromUTF8(LEAFTALLY_TEST_DATA_DIR) + "/" + wxString::FromUTF8(name);
}

// The whole content of a committed sample file.
inline std::string ReadTestData(const char* name)
{
    std::ifstream in(std::string(LEAFTALLY_TEST_DATA_DIR) + "/" + name, std::ios::binary);
    EXPECT_TRUE(in) << "missing sample file " << name;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
