#pragma once

#include "pages/file_kind.h"

// Identifiers of the main window's controls and menu commands. The values
// are fixed: scripts and tests find the controls by them.
enum
{
    ID_FOLDER_LABEL = 6000,
    ID_PPT_RESULT = 6001,
    ID_PDF_RESULT = 6002,
    ID_ALL_RESULT = 6003,
    idMenuOpenFolder = 6005,
    idMenuCalculate = 6006,
    idMenuPause = 6007,
    idMenuSaveReport = 6008,
    idMenuExact = 6009,
    idMenuShowFiles = 6010,
    ID_SIZES_RESULT = 6011,
    ID_ESTIMATED_RESULT = 6012,
    ID_FILES_LIST = 6013,
    ID_FILES_FILTER = 6014,
    ID_FILES_NEEDS_A_LOOK = 6015,
    ID_FILES_TOTALS = 6016,
    idMenuFileTypes = 6017,
    ID_NEEDS_A_LOOK_RESULT = 6018,
    idMenuColour = 6019,
    // The result lines of the formats beyond PPT and PDF, in the order of
    // kAllKinds (pages/file_kind.h), and the File types dialog's boxes.
    ID_FORMAT_RESULT_FIRST = 6020,
    ID_FILE_TYPE_FIRST = 6040,
    // The line of the colour pages, of a count that tells them.
    ID_COLOUR_RESULT = 6060,
};

// The result line of a format beyond PPT and PDF.
inline int FormatLineId(FileKind kind)
{
    return ID_FORMAT_RESULT_FIRST + static_cast<int>(kind);
}

// Pause entry limits, in milliseconds.
constexpr long kMaxPauseMs = 120000;
