#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include <qpdf/QPDFObjGen.hh>
#include <qpdf/QPDFObjectHandle.hh>

// What the exact PDF counter trusts of a page tree, shared by its reading
// through qpdf and its quick reading of plain files.

// A node's /Count when it is an integer from 0 to 2^32 - 1.
bool ReadPageCount(QPDFObjectHandle node, std::uint32_t& count);

// The object a child of the root stands for: the child itself where qpdf
// resolves references, the object read from the file where we do.
using ResolveKid = std::function<QPDFObjectHandle(QPDFObjectHandle kid)>;

// Whether the /Count of the page tree root `root` (object `rootId`) holds:
// it is no more than the file's `objects` in use (a page is an object of its
// own), and the root's children account for it: every intermediate child
// brings its own /Count, every page one. Only the root and its direct
// children are resolved, never a content stream. A flat tree whose root has
// as many children as its /Count, with pages at both ends, is taken at its
// word: resolving each of hundreds of page objects would cost more than
// everything else the count does. `count` receives the root's /Count.
bool RootCountHolds(QPDFObjectHandle root, const QPDFObjGen& rootId, std::size_t objects,
                    const ResolveKid& resolve, std::uint32_t& count);
