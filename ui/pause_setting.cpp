#include "ui/pause_setting.h"

#include "ui/leaftally_ids.h"

bool ParsePauseEntry(const wxString& text, long& pauseMs)
{
    long value = 0;
    // ToLong only succeeds when the whole text is consumed and fits a long.
    if (!text.ToLong(&value, 10) || value < 0 || value > kMaxPauseMs)
        return false;
    pauseMs = value;
    return true;
}
