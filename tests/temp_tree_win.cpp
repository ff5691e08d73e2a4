// The test trees on Windows, which has no FIFOs and no sockets in folders.
#include "tests/temp_tree.h"

#include <windows.h>

#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

// Supplies the Windows side of the test trees: temporary folders under random names, a TMP
// override that is undone on destruction, and FIFO and socket helpers that just throw. The
// override acts on the whole process, so overlapping objects must end in reverse order.
std::filesystem::path MakeTempFolder(const std::string& prefix)
{
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                             (prefix + std::to_string(random() % 1000000000));
        std::error_code error;
        // Returns false when the name is already taken, so a collision leads to another draw, up
        // to 100 in all.
        if (std::filesystem::create_directory(folder, error))
            return folder;
    }
    throw std::runtime_error("cannot make a temporary folder");
}

void TempTree::AddFifo(const std::string& relative)
{
    throw std::runtime_error("no FIFOs on Windows: " + relative);
}

void TempTree::AddSocket(const std::string& relative)
{
    throw std::runtime_error("no sockets in folders on Windows: " + relative);
}

TemporaryFolderSetting::TemporaryFolderSetting(const std::filesystem::path& folder)
{
    // GetTempPathW() looks at TMP first.
    const DWORD length = ::GetEnvironmentVariableW(L"TMP", nullptr, 0);
    if (length > 0)
    {
        std::wstring previous(length, L'\0');
        const DWORD got = ::GetEnvironmentVariableW(L"TMP", previous.data(), length);
        // The first call counts the terminator, the second does not: a four-character value gives
        // length 5, then got 4. A got of length or more means the value no longer fitted, and an
        // empty string is kept.
        previous.resize(got < length ? got : 0);
        m_wasSet = true;
        m_previous = previous;
    }
    ::SetEnvironmentVariableW(L"TMP", folder.wstring().c_str());
}

TemporaryFolderSetting::~TemporaryFolderSetting()
{
    ::SetEnvironmentVariableW(L"TMP", m_wasSet ? m_previous.wstring().c_str() : nullptr);
}
