/*
 * Decides whether a page tree root's /Count can be believed without walking the tree: first the
 * root's shape and the object bound, then a flat tree's end children, else a sum over the direct
 * children.
 */
#include "pdf/pdf_page_tree.h"

namespace
{
// Whether the first and the last few of a root's children are pages: what
// marks the flat tree most writers make.
bool EndsArePages(PageTreeKids& kids, int n)
{
    constexpr int kEnds = 4;
    // With n = 10 this visits 0 to 3, then 6 to 9; up to 8 children are all visited.
    for (int i = 0; i < n; i = (i + 1 == kEnds && n > 2 * kEnds) ? n - kEnds : i + 1)
    {
        if (kids.IsRoot(i))
            return false;
        const PageTreeNode kid = kids.Resolve(i);
        if (!kid.dictionary || kid.intermediate || kid.kidsMalformed)
            return false;
    }
    return true;
}
} // namespace

bool RootIsWellFormed(const PageTreeNode& root)
{
    return root.dictionary && root.typedPages && root.intermediate && !root.kidsMalformed;
}

bool RootCountHolds(const PageTreeNode& root, std::size_t objects, PageTreeKids& kids,
                    std::uint32_t& count)
{
    if (!RootIsWellFormed(root) || !root.counted || root.count > objects)
        return false;
    // Written before the children are checked, so it may be set even when the result is false.
    count = root.count;
    if (!root.intermediate)
        return false;
    const int n = kids.Size();
    if (n > 0 && static_cast<std::uint32_t>(n) == count && EndsArePages(kids, n))
        return true;
    // 64 bits wide, since adding a child's 32-bit count could otherwise wrap round to a false
    // match.
    std::uint64_t sum = 0;
    for (int i = 0; i < n && sum <= count; ++i)
    {
        if (kids.IsRoot(i))
            return false;
        const PageTreeNode kid = kids.Resolve(i);
        if (!kid.dictionary || kid.kidsMalformed)
            return false;
        if (kid.intermediate)
        {
            if (!kid.counted)
                return false;
            sum += kid.count;
        }
        else
        {
            sum += 1;
        }
    }
    return sum == count;
}
