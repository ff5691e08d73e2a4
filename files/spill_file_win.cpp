#include "files/spill_file.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <limits>
#include <string>
#include <utility>

#include "files/windows_path.h"

namespace
{
// One ReadFile() or WriteFile() call moves at most this much.
constexpr std::size_t kLargestTransfer = std::numeric_limits<DWORD>::max() / 2;

HANDLE HandleOf(std::intptr_t handle)
{
    return reinterpret_cast<HANDLE>(handle);
}

OVERLAPPED At(std::int64_t offset)
{
    OVERLAPPED where = {};
    where.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset));
    where.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
    return where;
}

// GetTempPathW()'s folder, with its final separator; empty when it has none.
std::wstring TemporaryFolder(DWORD& error)
{
    std::wstring folder(MAX_PATH + 1, L'\0');
    for (;;)
    {
        const DWORD length = ::GetTempPathW(static_cast<DWORD>(folder.size()), folder.data());
        if (length == 0)
        {
            error = ::GetLastError();
            return {};
        }
        if (length < folder.size())
        {
            folder.resize(length);
            return folder;
        }
        folder.resize(length + 1);
    }
}
} // namespace

SpillFile SpillFile::Create(int& error)
{
    DWORD folderError = 0;
    const std::wstring folder = TemporaryFolder(folderError);
    if (folder.empty())
    {
        error = static_cast<int>(folderError);
        return SpillFile();
    }
    // Delete-on-close takes the file away with its last handle, which the
    // system closes when the program dies; shared with no one, no other
    // program can keep it open past that. A name taken already is passed
    // over for the next.
    static std::atomic<DWORD> made{0};
    const DWORD seed = ::GetCurrentProcessId() ^ ::GetTickCount() ^ (made++ * 104729);
    for (DWORD attempt = 0; attempt < 100; ++attempt)
    {
        const wxString name =
            wxString(folder) + wxString::Format("~leaftally-spill-%08lx.tmp",
                                                static_cast<unsigned long>(seed + attempt * 7919));
        const HANDLE handle = ::CreateFileW(
            WindowsLongPath(name).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
            FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (handle != INVALID_HANDLE_VALUE)
            return SpillFile(reinterpret_cast<std::intptr_t>(handle));
        if (::GetLastError() != ERROR_FILE_EXISTS)
        {
            error = static_cast<int>(::GetLastError());
            return SpillFile();
        }
    }
    error = ERROR_FILE_EXISTS;
    return SpillFile();
}

bool SpillFile::WriteAt(std::int64_t offset, std::string_view bytes, int& error)
{
    while (!bytes.empty())
    {
        OVERLAPPED where = At(offset);
        const auto chunk = static_cast<DWORD>(std::min(bytes.size(), kLargestTransfer));
        DWORD written = 0;
        if (!::WriteFile(HandleOf(m_handle), bytes.data(), chunk, &written, &where))
        {
            error = static_cast<int>(::GetLastError());
            return false;
        }
        if (written == 0)
        {
            // Nothing moved and nothing said why: trying again could go on for ever.
            error = ERROR_WRITE_FAULT;
            return false;
        }
        bytes.remove_prefix(written);
        offset += written;
    }
    return true;
}

bool SpillFile::ReadAt(std::int64_t offset, char* buffer, std::size_t size, int& error) const
{
    while (size > 0)
    {
        OVERLAPPED where = At(offset);
        const auto chunk = static_cast<DWORD>(std::min(size, kLargestTransfer));
        DWORD got = 0;
        if (!::ReadFile(HandleOf(m_handle), buffer, chunk, &got, &where))
        {
            error = static_cast<int>(::GetLastError());
            return false;
        }
        if (got == 0)
        {
            // The bytes written there are gone.
            error = ERROR_HANDLE_EOF;
            return false;
        }
        buffer += got;
        size -= got;
        offset += got;
    }
    return true;
}

void SpillFile::Close()
{
    if (IsOpen())
        ::CloseHandle(HandleOf(std::exchange(m_handle, kNoHandle)));
}
