#pragma once

#include <cstddef>
#include <cstdint>

#include "pages/file_kind.h"
#include "pdf/pdf_page_scanner.h"
#include "ppt/ppt_slide_scanner.h"
#include "scan/block_scan.h"

// The raw-byte page estimate of a file, picked by its kind: the PDF or the
// PowerPoint scanner, read in blocks of bounded size or through views.

// Estimates the pages of a file of `kind` from its first `length` bytes, read
// through `read` into `block`: the count the whole-buffer functions give on
// those bytes, or on fewer when `read` ends early. A PPT or PDF of any
// other kind gives 0 pages without reading.
PageEstimate EstimatePagesFrom(FileKind kind, std::uint64_t length, const ReadFn& read,
                               ReadBlock& block);

// The same, from the C runtime descriptor `fd` of a regular file open at its
// start, read in blocks. Given a `viewSize`, a large file is scanned through
// views of the system's cache instead where the platform has them
// (file_view.h), `viewSize` bytes at a time (whole pages, two at least), and
// read when a view fails; files shorter than a view are read. The descriptor
// stays open.
PageEstimate EstimatePagesOf(FileKind kind, int fd, std::uint64_t length, ReadBlock& block,
                             std::size_t viewSize = kNoViews);
