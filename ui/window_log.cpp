/*
 * Empties the active log target's backlog through WindowLog.
 */
#include "ui/window_log.h"

void DropPendingLogMessages()
{
    // Any other target, or none, gives null and stays untouched.
    if (auto* log = dynamic_cast<WindowLog*>(wxLog::GetActiveTarget()))
        log->DropPending();
}
