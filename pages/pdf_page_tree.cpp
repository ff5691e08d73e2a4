/*
 * Tests whether the page total claimed by a tree's root can be believed without walking the whole
 * tree. RootCountHolds reads the claim, tries a cheap look at both ends of the child list, and
 * otherwise adds up what the children declare. Children pass through the caller's resolve
 * callback. On false, count may already have been written.
 */
#include "pages/pdf_page_tree.h"

#include <limits>

// A node's /Count when it is an integer from 0 to 2^32 - 1.
bool ReadPageCount(QPDFObjectHandle node, std::uint32_t& count)
{
    QPDFObjectHandle value = node.getKey("/Count");
    if (!value.isInteger())
        return false;
    const long long number = value.getIntValue();
    if (number < 0 || number > static_cast<long long>(std::numeric_limits<std::uint32_t>::max()))
        return false;
    count = static_cast<std::uint32_t>(number);
    return true;
}

namespace
{
bool IsIntermediate(QPDFObjectHandle node)
{
    return node.isDictionary() && node.getKey("/Kids").isArray();
}

// Whether the first and the last few of a root's children are pages: what
// marks the flat tree most writers make.
bool EndsArePages(QPDFObjectHandle kids, int n, const QPDFObjGen& rootId, const ResolveKid& resolve)
{
    constexpr int kEnds = 4;
    // With n = 10 this visits 0 to 3, then 6 to 9; with n up to 8 it visits every child.
    for (int i = 0; i < n; i = (i + 1 == kEnds && n > 2 * kEnds) ? n - kEnds : i + 1)
    {
        QPDFObjectHandle ref = kids.getArrayItem(i);
        // Compared before resolving, so a root listing itself is refused without being read again.
        if (ref.isIndirect() && ref.getObjGen() == rootId)
            return false;
        QPDFObjectHandle kid = resolve(ref);
        if (!kid.isDictionary() || IsIntermediate(kid))
            return false;
    }
    return true;
}

} // namespace

bool RootCountHolds(QPDFObjectHandle root, const QPDFObjGen& rootId, std::size_t objects,
                    const ResolveKid& resolve, std::uint32_t& count)
{
    if (!ReadPageCount(root, count) || count > objects)
        return false;
    QPDFObjectHandle kids = root.getKey("/Kids");
    if (!kids.isArray())
        return false;
    const int n = kids.getArrayNItems();
    if (n > 0 && static_cast<std::uint32_t>(n) == count && EndsArePages(kids, n, rootId, resolve))
        return true;
    std::uint64_t sum = 0;
    // Stops once the sum passes the claim: with count 5 and children of 3 and 4, it ends at 7 and
    // the final comparison fails.
    for (int i = 0; i < n && sum <= count; ++i)
    {
        QPDFObjectHandle ref = kids.getArrayItem(i);
        if (ref.isIndirect() && ref.getObjGen() == rootId)
            return false;
        QPDFObjectHandle kid = resolve(ref);
        if (!kid.isDictionary())
            return false;
        if (IsIntermediate(kid))
        {
            std::uint32_t kidCount = 0;
            if (!ReadPageCount(kid, kidCount))
                return false;
            sum += kidCount;
        }
        else
        {
            sum += 1;
        }
    }
    return sum == count;
}
