#pragma once

#include "scan/format_count.h"

// The ZIP and XML packages of office suites, as this reader tells them
// apart (by the file's extension, which the caller maps).
enum class OfficeFormat
{
    OoxmlPresentation, // .pptx, .pptm, .ppsx, .potx
    OdfPresentation,   // .odp
    OoxmlText,         // .docx, .docm
    OdfText,           // .odt
};

// The pages of the package in `file`:
// - an Office Open XML presentation: the slides of its presentation part's
//   slide list, exact, with the hidden ones counted apart; its slide size;
// - an OpenDocument presentation: its pages, exact, those whose style hides
//   them counted apart; each page's size from its master's page layout;
// - a word-processing document of either kind: the page count its saving
//   application wrote (metadata), with a doubt where it is missing, zero or
//   written by an application not known to lay pages out; the first
//   section's (or the standard master page's) page size.
// Sizes are read only with `sizes`. What cannot be read (not a ZIP
// package, a missing part, malformed XML, encryption, a limit of
// zip_package.h or xml_part.h reached) is not read, with the reason.
// Never throws; bounded in time and memory whatever the file holds.
FormatCount CountOfficePages(OfficeFormat format, const RandomAccess& file, bool sizes = false);
