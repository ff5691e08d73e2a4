#pragma once

#include <cstddef>

// Asks the system to back the whole 2 MiB stretches of a fresh block of
// `length` bytes with huge pages before a whole file is read into it: one
// page fault per 2 MiB instead of one per 4 KiB. Only advice. The programs
// read by blocks; the benchmarks that compare that with reading whole files
// read those this way.
void PreferHugePages(unsigned char* block, std::size_t length);
