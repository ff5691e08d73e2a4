#pragma once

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
};

// Pause entry limits, in milliseconds.
constexpr long kMaxPauseMs = 120000;
