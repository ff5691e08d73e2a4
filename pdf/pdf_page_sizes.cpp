// Pages by size, from the page tree's boxes.
#include "pdf/pdf_page_sizes.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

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
    double whole = 0;
    double scale = 1;
    bool point = false;
    bool digits = false;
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
        digits = true;
        whole = whole * 10 + (c - '0');
        if (point)
            scale *= 10;
    }
    if (!digits)
        return false;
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

void ReadQpdfBox(QPDFObjectHandle node, const char* key, InheritedBox& box)
{
    QPDFObjectHandle value = node.getKey(key);
    if (value.isNull())
        return;
    box.state = InheritedBox::State::Malformed;
    if (!value.isArray() || value.getArrayNItems() != 4)
        return;
    double corners[4];
    for (int i = 0; i < 4; ++i)
    {
        QPDFObjectHandle corner = value.getArrayItem(i);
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

bool QuickPdfPageSizes(const PdfObject& root, const PdfObject& rootRef, std::uint32_t pages,
                       const PdfResolve& resolve, PageSizeTally& sizes)
{
    struct Step
    {
        PdfObject reference; // null for the root, which the caller has read
        Inherited boxes;
    };
    PageSizeTally found;
    std::uint64_t leaves = 0;
    std::set<std::pair<long long, long long>> met{{rootRef.number, rootRef.generation}};
    std::vector<Step> pending{{PdfObject(), Inherited()}};
    PdfObject resolved;
    while (!pending.empty())
    {
        Step step = std::move(pending.back());
        pending.pop_back();
        const PdfObject* node = &root;
        if (!step.reference.Is(PdfObject::Kind::Null))
        {
            if (!resolve(step.reference, resolved))
                return false;
            node = &resolved;
        }
        if (!ReadQuickBox(*node, "/MediaBox", step.boxes.media) ||
            !ReadQuickBox(*node, "/CropBox", step.boxes.crop))
            return false;
        const PdfObject* kids = node->Find("/Kids");
        if (kids != nullptr && kids->Is(PdfObject::Kind::Reference))
            return false;
        if (kids == nullptr || !kids->Is(PdfObject::Kind::Array))
        {
            if (++leaves > pages)
                return false;
            double userUnit = 1;
            const PdfObject* unit = node->Find("/UserUnit");
            if (unit != nullptr && unit->Is(PdfObject::Kind::Reference))
                return false;
            if (unit != nullptr && !unit->Is(PdfObject::Kind::Null) && !NumberOf(*unit, userUnit))
                userUnit = 0;
            found.Add(SizeName(step.boxes, userUnit));
            continue;
        }
        // Children go on in reverse, so that they come off in order.
        for (auto reference = kids->references.rbegin(); reference != kids->references.rend();
             ++reference)
        {
            PdfObject kid;
            kid.kind = PdfObject::Kind::Reference;
            kid.number = reference->number;
            kid.generation = reference->generation;
            if (!met.insert({kid.number, kid.generation}).second)
                return false;
            pending.push_back({std::move(kid), step.boxes});
        }
        for (auto kid = kids->items.rbegin(); kid != kids->items.rend(); ++kid)
        {
            if (!kid->Is(PdfObject::Kind::Reference) ||
                !met.insert({kid->number, kid->generation}).second)
                return false;
            pending.push_back({*kid, step.boxes});
        }
    }
    if (leaves != pages)
        return false;
    sizes.Add(found);
    return true;
}

void QpdfPageSizes(QPDFObjectHandle root, std::uint32_t pages, PageSizeTally& sizes)
{
    struct Step
    {
        QPDFObjectHandle node;
        Inherited boxes;
    };
    PageSizeTally found;
    std::uint64_t leaves = 0;
    std::set<QPDFObjGen> intermediate;
    std::vector<Step> pending{{root, Inherited()}};
    while (!pending.empty())
    {
        Step step = std::move(pending.back());
        pending.pop_back();
        QPDFObjectHandle node = step.node;
        if (!node.isDictionary())
            continue;
        ReadQpdfBox(node, "/MediaBox", step.boxes.media);
        ReadQpdfBox(node, "/CropBox", step.boxes.crop);
        QPDFObjectHandle kids = node.getKey("/Kids");
        if (!kids.isArray())
        {
            if (++leaves > pages)
                return;
            QPDFObjectHandle unit = node.getKey("/UserUnit");
            double userUnit = 1;
            if (!unit.isNull())
                userUnit = unit.isNumber() ? unit.getNumericValue() : 0;
            found.Add(SizeName(step.boxes, userUnit));
            continue;
        }
        // An intermediate node met again: the tree loops or lists it twice,
        // and the count came some other way.
        if (node.isIndirect() && !intermediate.insert(node.getObjGen()).second)
            return;
        const int n = kids.getArrayNItems();
        for (int i = n - 1; i >= 0; --i)
            pending.push_back({kids.getArrayItem(i), step.boxes});
    }
    if (leaves == pages)
        sizes.Add(found);
}
