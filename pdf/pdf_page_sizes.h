#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include <qpdf/QPDFObjectHandle.hh>

#include "pdf/pdf_object.h"
#include "pdf/pdf_quick_document.h"
#include "scan/page_sizes.h"

// The size of each page of a PDF, as a viewer shows it: the CropBox clipped
// to the MediaBox (the MediaBox alone when there is none), each taken from
// the page or else from its nearest ancestor that has it, scaled by the
// page's /UserUnit. /Rotate changes no size's name. A page with no box up
// the tree, or a box that is no array of four numbers or holds no area,
// counts as of unknown size.
//
// Both walks below go depth first without recursion and add to `sizes` only
// when the tree gives exactly `pages` pages: a tree that does not agree with
// the count leaves every page of unknown size rather than some of them
// wrong.

// Resolves a reference of the quick reading into the dictionary it names;
// false when the quick reading cannot.
using PdfResolve = std::function<bool(const PdfReference& reference, PdfObject& object)>;

// The quick reading's walk of the tree under `root` (the object `rootRef`
// names). Strict as the rest of that reading: false, with `sizes` as it was,
// when anything is not plain (a child, a box or a /UserUnit given by
// reference, a child that is no reference, an object met twice, more
// leaves than `pages` or fewer), and the file is then read through qpdf.
// Resolves each object at most once, and holds the kids of the nodes on the
// current path and a bit per object met, never the whole tree.
bool QuickPdfPageSizes(const PdfObject& root, const PdfObject& rootRef, std::uint32_t pages,
                       const PdfResolve& resolve, PageSizeTally& sizes);

// The keys of each node and page that QuickPdfPageSizes() reads: `resolve`
// need build no others.
extern const PdfKeptKeys kPdfPageSizeKeys;

// The same walk through qpdf, for the files the quick reading leaves to it,
// with qpdf's tolerance: what is no dictionary is passed over, a page listed
// twice counts twice, an intermediate node met again ends the walk. Adds
// nothing when the walk finds other than `pages` pages. Throws what qpdf
// throws.
void QpdfPageSizes(QPDFObjectHandle root, std::uint32_t pages, PageSizeTally& sizes);

// Called for each page of that walk in order, with the name of its size and
// the /Resources it has or inherits (a null where none does); false stops
// the walk.
using QpdfPageVisit =
    std::function<bool(QPDFObjectHandle page, const std::string& size, QPDFObjectHandle resources)>;

// The walk of QpdfPageSizes(), handing each page to `each`. True when it
// walked the whole tree and found exactly `pages` pages. Throws what qpdf
// throws.
bool QpdfEachPage(QPDFObjectHandle root, std::uint32_t pages, const QpdfPageVisit& each);

// The same walk over the objects of the quick reading's document, which
// reads the file as qpdf does where the document does not fail.
using QuickPageVisit = std::function<bool(const QuickPdfHandle& page, const std::string& size,
                                          const QuickPdfHandle& resources)>;
bool QuickEachPage(const QuickPdfHandle& root, std::uint32_t pages, const QuickPageVisit& each);
