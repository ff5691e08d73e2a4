#include "files/windows_path.h"

#include <windows.h>

#include <vector>

namespace
{
// Folders are refused past MAX_PATH - 12, so that a 8.3 name still fits.
constexpr std::size_t kShortLimit = MAX_PATH - 12;

bool StartsWith(const std::wstring& text, const wchar_t* prefix)
{
    return text.compare(0, std::wcslen(prefix), prefix) == 0;
}
} // namespace

std::wstring WindowsLongPath(const wxString& path)
{
    std::wstring name = path.ToStdWstring();
    for (wchar_t& c : name)
        if (c == L'/')
            c = L'\\';
    if (name.size() < kShortLimit || StartsWith(name, L"\\\\?\\"))
        return name;

    // \\?\ turns off the system's own clean-up of a path, so "." and ".."
    // are resolved here first, relative paths with them.
    const DWORD needed = ::GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
    if (needed == 0)
        return name;
    std::vector<wchar_t> full(needed);
    const DWORD written = ::GetFullPathNameW(name.c_str(), needed, full.data(), nullptr);
    if (written == 0 || written >= needed)
        return name;
    std::wstring absolute(full.data(), written);
    if (StartsWith(absolute, L"\\\\.\\"))
        return absolute; // a device path keeps its own form
    if (StartsWith(absolute, L"\\\\"))
        return L"\\\\?\\UNC\\" + absolute.substr(2);
    return L"\\\\?\\" + absolute;
}
