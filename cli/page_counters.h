#pragma once

#include "cli/cli_count.h"

// The page counter the command line uses: the raw-byte estimate the window
// shows or, with `exact`, the documents' own structure, and with `sizes` the
// pages' sizes too.
PageCounterFn PageCounterFor(bool exact, bool sizes = false);

// Whether this build can count exactly: false where it was built without the
// document libraries, and --exact is then refused.
bool ExactCountsAvailable();
