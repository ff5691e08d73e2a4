#pragma once

#include <string>

#include <wx/string.h>

// The form of `path` that Windows' wide-character file functions take at any
// length: a path of 248 characters or more is made absolute and given the
// \\?\ (or \\?\UNC\) prefix, which lifts the 260-character limit whatever the
// machine's long-path setting says. Shorter paths pass unchanged, with '/'
// turned into '\'. Windows builds only.
std::wstring WindowsLongPath(const wxString& path);
