#pragma once

#include <string>

#include "count/page_counting.h"

// The page counter of a count: the raw-byte estimate or, with `exact`, the
// documents' own structure, and with `sizes` the pages' sizes too, with
// `colour` the colour of each page. The command line's --exact and the
// window's exact mode both count through it.
PageCounterFn PageCounterFor(bool exact, bool sizes = false, bool colour = false);

// Whether this build can count exactly where it is installed: false, with
// `problem` saying why, where it was built without the document libraries or
// cannot load their module (count/exact_readers.h); --exact is then refused.
bool ExactCountsAvailable(std::string& problem);

// The workers an exact count runs beside the walk when none are asked for:
// one per processor, none on a single one (the walk then counts).
unsigned DefaultPageWorkers();
