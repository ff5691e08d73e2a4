#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

// What the exact PDF counter trusts of a page tree, shared by its reading
// through qpdf and its quick reading of plain files: each reads the objects
// its own way and hands the rules below what they look at.

// One node of a page tree as the rules see it.
struct PageTreeNode
{
    bool dictionary = false;
    bool intermediate = false;  // a dictionary with /Kids, an array
    bool counted = false;       // /Count is an integer from 0 to 2^32 - 1
    std::uint32_t count = 0;    // that /Count
    bool typedPages = false;    // /Type is the name /Pages
    bool kidsMalformed = false; // /Kids is there but no array (a string, a page, the node itself)
};

// Whether `root` can stand as the root of a page tree: a dictionary of
// /Type /Pages whose /Kids is an array. Readers that meet anything else
// rebuild the tree from the page objects they find, so no count read from
// such a root is the one they show.
bool RootIsWellFormed(const PageTreeNode& root);

// The children of the page tree root, in the order of its /Kids.
class PageTreeKids
{
public:
    virtual ~PageTreeKids() = default;
    virtual int Size() = 0;
    // Whether child `i` is a reference to the root itself.
    virtual bool IsRoot(int i) = 0;
    // Child `i`, resolved where it is a reference.
    virtual PageTreeNode Resolve(int i) = 0;
};

// Whether the /Count of the page tree root `root` holds: it is no more than
// the file's `objects` in use (a page is an object of its own), and the
// root's children account for it: every intermediate child brings its own
// /Count, every page one. Only the root and its direct children are
// resolved, never a content stream. A flat tree whose root has as many
// children as its /Count, with pages at both ends, is taken at its word:
// resolving each of hundreds of page objects would cost more than
// everything else the count does. `count` receives the root's /Count.
bool RootCountHolds(const PageTreeNode& root, std::size_t objects, PageTreeKids& kids,
                    std::uint32_t& count);

// Object numbers a walk of the quick reading keeps a bit for: no
// cross-reference section that reading takes lists more.
constexpr long long kMaxWalkedObject = 99999999;

// One bit per object number, grown as numbers are met: what a walk of a
// million-page tree remembers of the nodes it has met.
class ObjectBits
{
public:
    bool Test(long long number) const
    {
        return static_cast<std::size_t>(number) < m_bits.size() &&
               m_bits[static_cast<std::size_t>(number)];
    }
    void Set(long long number, bool value)
    {
        const auto at = static_cast<std::size_t>(number);
        if (at >= m_bits.size())
            m_bits.resize(std::max(at + 1, m_bits.size() * 2));
        m_bits[at] = value;
    }

private:
    std::vector<bool> m_bits;
};
