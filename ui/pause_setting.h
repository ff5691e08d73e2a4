#pragma once

#include <wx/string.h>

// Reads a pause entered by the user. Accepted is a whole decimal number, with
// optional leading white space and sign and nothing after the digits, from 0
// to 120000 ms inclusive; `pauseMs` then holds it and the result is true.
// Anything else (letters, units, a trailing blank, hex or exponent forms, a
// negative or too large number, an empty entry) gives false.
bool ParsePauseEntry(const wxString& text, long& pauseMs);
