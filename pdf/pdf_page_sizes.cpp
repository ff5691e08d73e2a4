// Pages by size, from the page tree's boxes.
#include "pdf/pdf_page_sizes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "pdf/pdf_page_tree.h"

namespace
{
// A rectangle as a PDF gives it: two opposite corners, in either order.
struct Box
{
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// A box as the tree hands it down: none yet, one, or one that does not read.
struct InheritedBox
{
    enum class State
    {
        Absent,
        Read,
        Malformed,
    };
    State state = State::Absent;
    Box box;
};

struct Inherited
{
    InheritedBox media;
    InheritedBox crop;
};

// The name of a page's size from the boxes that apply to it. A CropBox
// reaching past the MediaBox is clipped to it, corner by corner, as viewers
// do.
std::string SizeName(const Inherited& boxes, double userUnit)
{
    if (boxes.media.state != InheritedBox::State::Read || !(userUnit > 0))
        return kUnknownPageSize;
    const Box& m = boxes.media.box;
    const double left = std::min(m.x1, m.x2), right = std::max(m.x1, m.x2);
    const double bottom = std::min(m.y1, m.y2), top = std::max(m.y1, m.y2);
    double width = right - left;
    double height = top - bottom;
    if (boxes.crop.state == InheritedBox::State::Read)
    {
        const Box& c = boxes.crop.box;
        const auto clip = [](double v, double low, double high)
        { return std::min(std::max(v, low), high); };
        width = std::fabs(clip(c.x2, left, right) - clip(c.x1, left, right));
        height = std::fabs(clip(c.y2, bottom, top) - clip(c.y1, bottom, top));
    }
    // A malformed CropBox is passed over, as viewers then show the MediaBox.
    return PageSizeName(width * userUnit, height * userUnit);
}

bool SameBoxes(const Inherited& a, const Inherited& b)
{
    const auto same = [](const InheritedBox& x, const InheritedBox& y)
    {
        return x.state == y.state && x.box.x1 == y.box.x1 && x.box.y1 == y.box.y1 &&
               x.box.x2 == y.box.x2 && x.box.y2 == y.box.y2;
    };
    return same(a.media, b.media) && same(a.crop, b.crop);
}

// A number as written in a PDF: an optional sign, digits with at most one
// point among them. Read here, not by strtod(), which follows the locale.
bool NumberOf(const PdfObject& object, double& value)
{
    if (object.Is(PdfObject::Kind::Integer))
    {
        value = static_cast<double>(object.number);
        return true;
    }
    if (!object.Is(PdfObject::Kind::Real))
        return false;
    const std::string& text = object.text;
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    // The digits are summed as an integer while there are at most fifteen:
    // up to there the sum is exact either way, so it is the same value,
    // sooner (writers give boxes to fifteen places). Past that it goes on
    // as a double.
    constexpr std::size_t kExactDigits = 15;
    std::uint64_t exact = 0;
    double whole = 0;
    double scale = 1;
    bool point = false;
    std::size_t digits = 0;
    for (; i < text.size(); ++i)
    {
        const char c = text[i];
        if (c == '.' && !point)
        {
            point = true;
            continue;
        }
        if (c < '0' || c > '9')
            return false;
        if (++digits <= kExactDigits)
        {
            exact = exact * 10 + static_cast<unsigned>(c - '0');
        }
        else
        {
            if (digits == kExactDigits + 1)
                whole = static_cast<double>(exact);
            whole = whole * 10 + (c - '0');
        }
        if (point)
            scale *= 10;
    }
    if (digits == 0)
        return false;
    if (digits <= kExactDigits)
        whole = static_cast<double>(exact);
    value = (negative ? -whole : whole) / scale;
    return std::isfinite(value);
}

// What the quick reading makes of one node's box `key`: false when it is
// given by reference, which the reading leaves to qpdf.
bool ReadQuickBox(const PdfObject& node, const char* key, InheritedBox& box)
{
    const PdfObject* value = node.Find(key);
    if (value == nullptr || value->Is(PdfObject::Kind::Null))
        return true; // inherited as it was
    if (value->Is(PdfObject::Kind::Reference) || !value->references.empty())
        return false;
    box.state = InheritedBox::State::Malformed;
    double corners[4];
    if (!value->Is(PdfObject::Kind::Array) || value->items.size() != 4)
        return true;
    for (std::size_t i = 0; i < 4; ++i)
        if (!NumberOf(value->items[i], corners[i]))
            return true;
    box.state = InheritedBox::State::Read;
    box.box = {corners[0], corners[1], corners[2], corners[3]};
    return true;
}

// A box of a node given by qpdf or by the quick reading's handles.
template <class Handle> void ReadHandleBox(Handle node, const char* key, InheritedBox& box)
{
    Handle value = node.getKey(key);
    if (value.isNull())
        return;
    box.state = InheritedBox::State::Malformed;
    if (!value.isArray() || value.getArrayNItems() != 4)
        return;
    double corners[4];
    for (int i = 0; i < 4; ++i)
    {
        Handle corner = value.getArrayItem(i);
        if (!corner.isNumber())
            return;
        corners[i] = corner.getNumericValue();
        if (!std::isfinite(corners[i]))
            return;
    }
    box.state = InheritedBox::State::Read;
    box.box = {corners[0], corners[1], corners[2], corners[3]};
}
} // namespace

namespace
{
constexpr std::string_view kSizeKeys[] = {"/Kids", "/MediaBox", "/CropBox", "/UserUnit"};
} // namespace

const PdfKeptKeys kPdfPageSizeKeys(kSizeKeys);

bool QuickPdfPageSizes(const PdfObject& root, const PdfObject& rootRef, std::uint32_t pages,
                       const PdfResolve& resolve, PageSizeTally& sizes)
{
    // The nodes on the current path, each with the kids it lists: a flat
    // tree of a million pages costs its root's kids at eight bytes each,
    // and a bit per object. The boxes handed down are kept apart, once for
    // each node on the path that sets its own: a tree a hundred thousand
    // levels deep that sets none costs nothing more for them.
    struct Level
    {
        std::vector<PdfReference> kids;
        std::size_t next = 0;
        bool ownBoxes = false;
    };
    // The pages met last in a row with the same boxes and unit, not yet
    // tallied.
    struct Run
    {
        Inherited boxes;
        double userUnit = 1;
        std::uint32_t pages = 0;
        void Flush(PageSizeTally& tally)
        {
            if (pages != 0)
                tally.Add(SizeName(boxes, userUnit), pages);
            pages = 0;
        }
    };
    PageSizeTally found;
    Run run;
    std::uint64_t leaves = 0;
    ObjectBits met;
    std::vector<Level> path;
    std::vector<Inherited> handedDown{Inherited()};
    // Reads `node`'s boxes over those it inherits; a page is tallied, an
    // intermediate node's kids go on the path. False where the walk stops.
    const auto visit = [&](const PdfObject& node)
    {
        Inherited boxes = handedDown.back();
        if (!ReadQuickBox(node, "/MediaBox", boxes.media) ||
            !ReadQuickBox(node, "/CropBox", boxes.crop))
            return false;
        const PdfObject* kids = node.Find("/Kids");
        if (kids != nullptr && kids->Is(PdfObject::Kind::Reference))
            return false;
        if (kids == nullptr || !kids->Is(PdfObject::Kind::Array))
        {
            if (++leaves > pages)
                return false;
            double userUnit = 1;
            const PdfObject* unit = node.Find("/UserUnit");
            if (unit != nullptr && unit->Is(PdfObject::Kind::Reference))
                return false;
            if (unit != nullptr && !unit->Is(PdfObject::Kind::Null) && !NumberOf(*unit, userUnit))
                userUnit = 0;
            // Pages mostly come in runs of one size: a run is named once.
            if (run.pages == 0 || !SameBoxes(boxes, run.boxes) || userUnit != run.userUnit)
            {
                run.Flush(found);
                run.boxes = boxes;
                run.userUnit = userUnit;
            }
            ++run.pages;
            return true;
        }
        Level level;
        level.kids = kids->references;
        for (const PdfObject& kid : kids->items)
        {
            // Only references are kids here, and only those a reference
            // array holds.
            constexpr long long kMost = std::numeric_limits<std::uint32_t>::max();
            if (!kid.Is(PdfObject::Kind::Reference) || kid.number > kMost || kid.generation > kMost)
                return false;
            level.kids.push_back({static_cast<std::uint32_t>(kid.number),
                                  static_cast<std::uint32_t>(kid.generation)});
        }
        level.ownBoxes = !SameBoxes(boxes, handedDown.back());
        if (level.ownBoxes)
            handedDown.push_back(boxes);
        path.push_back(std::move(level));
        return true;
    };
    if (rootRef.number < 0 || rootRef.number > kMaxWalkedObject)
        return false;
    met.Set(rootRef.number, true);
    if (!visit(root))
        return false;
    PdfObject resolved;
    while (!path.empty())
    {
        Level& top = path.back();
        if (top.next == top.kids.size())
        {
            if (top.ownBoxes)
                handedDown.pop_back();
            path.pop_back();
            continue;
        }
        const PdfReference kid = top.kids[top.next++];
        // An object met twice (a loop, a kid listed twice) is left to qpdf.
        if (kid.number > kMaxWalkedObject || met.Test(kid.number))
            return false;
        met.Set(kid.number, true);
        if (!resolve(kid, resolved) || !visit(resolved))
            return false;
    }
    if (leaves != pages)
        return false;
    run.Flush(found);
    sizes.Add(found);
    return true;
}

namespace
{
template <class Handle, class Visit>
bool EachPageOf(Handle root, std::uint32_t pages, const Visit& each)
{
    // As above: the path's nodes, each with its kids and the next to go.
    struct Level
    {
        Handle kids;
        int count = 0;
        int next = 0;
        Inherited boxes;
        Handle resources;
    };
    std::uint64_t leaves = 0;
    std::set<QPDFObjGen> intermediate;
    std::vector<Level> path;
    // False where the walk ends: more leaves than pages, or an intermediate
    // node met again (the tree loops or lists it twice, and the count came
    // some other way), or `each` asked to stop.
    const auto visit = [&](Handle node, Inherited boxes, Handle resources)
    {
        if (!node.isDictionary())
            return true;
        ReadHandleBox(node, "/MediaBox", boxes.media);
        ReadHandleBox(node, "/CropBox", boxes.crop);
        Handle own = node.getKey("/Resources");
        if (own.isDictionary())
            resources = own;
        Handle kids = node.getKey("/Kids");
        if (!kids.isArray())
        {
            if (++leaves > pages)
                return false;
            Handle unit = node.getKey("/UserUnit");
            double userUnit = 1;
            if (!unit.isNull())
                userUnit = unit.isNumber() ? unit.getNumericValue() : 0;
            return each(node, SizeName(boxes, userUnit), resources);
        }
        if (node.isIndirect() && !intermediate.insert(node.getObjGen()).second)
            return false;
        path.push_back({kids, kids.getArrayNItems(), 0, boxes, resources});
        return true;
    };
    if (!visit(root, Inherited(), Handle::newNull()))
        return false;
    while (!path.empty())
    {
        Level& top = path.back();
        if (top.next == top.count)
        {
            path.pop_back();
            continue;
        }
        Handle kid = top.kids.getArrayItem(top.next++);
        const Inherited boxes = top.boxes;
        const Handle resources = top.resources;
        if (!visit(kid, boxes, resources))
            return false;
    }
    return leaves == pages;
}

} // namespace

bool QpdfEachPage(QPDFObjectHandle root, std::uint32_t pages, const QpdfPageVisit& each)
{
    return EachPageOf(root, pages, each);
}

bool QuickEachPage(const QuickPdfHandle& root, std::uint32_t pages, const QuickPageVisit& each)
{
    return EachPageOf(root, pages, each);
}

void QpdfPageSizes(QPDFObjectHandle root, std::uint32_t pages, PageSizeTally& sizes)
{
    PageSizeTally found;
    if (QpdfEachPage(root, pages,
                     [&found](QPDFObjectHandle, const std::string& size, QPDFObjectHandle)
                     {
                         found.Add(size);
                         return true;
                     }))
        sizes.Add(found);
}
