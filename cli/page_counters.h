#pragma once

#include <string>

#include "cli/cli_count.h"

// The page counter the command line uses: the raw-byte estimate the window
// shows or, with `exact`, the documents' own structure, and with `sizes` the
// pages' sizes too.
PageCounterFn PageCounterFor(bool exact, bool sizes = false);

// Whether this build can count exactly where it is installed: false, with
// `problem` saying why, where it was built without the document libraries or
// cannot load their module (cli/exact_readers.h); --exact is then refused.
bool ExactCountsAvailable(std::string& problem);
