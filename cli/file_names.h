#pragma once

// Sets up the locale and the conversion of file names between the system's
// bytes and wxString the way the window's application does under GTK: names
// in the file-name encoding (G_FILENAME_ENCODING, or the locale's, or UTF-8),
// with bytes that do not fit kept through the conversion, so that names that
// are not valid UTF-8 are listed, opened and counted rather than dropped.
// Call once, after wx is initialised and before any file name is converted.
void SetUpFileNames();
