// The Office Open XML packages: presentations (their slide lists) and
// word-processing documents (the page count their application wrote).
#include <cstdlib>
#include <cstring>
#include <map>
#include <unordered_map>

#include "office/office_count.h"
#include "office/office_parts.h"

namespace
{
// Each namespace in its transitional and its strict form.
constexpr const char* kPresentationMl[] = {
    "http://schemas.openxmlformats.org/presentationml/2006/main",
    "http://purl.oclc.org/ooxml/presentationml/main",
};
// Unlike the lists around it, this one holds whole attribute names, with the space and the local
// name, as AttributeIn() looks them up unsplit.
constexpr const char* kRelationshipIds[] = {
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships id",
    "http://purl.oclc.org/ooxml/officeDocument/relationships id",
};
constexpr const char* kExtendedProperties[] = {
    "http://schemas.openxmlformats.org/officeDocument/2006/extended-properties",
    "http://purl.oclc.org/ooxml/officeDocument/extendedProperties",
};
constexpr const char* kWordprocessingMl[] = {
    "http://schemas.openxmlformats.org/wordprocessingml/2006/main",
    "http://purl.oclc.org/ooxml/wordprocessingml/main",
};

// A presentation part is a few kilobytes for a deck of a hundred slides.
constexpr std::uint64_t kMaxPresentationBytes = std::uint64_t{8} << 20;
// Where a slide's root element must have opened.
constexpr std::uint64_t kSlideRootBytes = 64 * 1024;
constexpr std::size_t kSlidePiece = 1024;
// One EMU is 1/914400 inch.
constexpr double kEmuPerPoint = 12700;

// Whether `name` is `local` in one of `spaces`.
template <std::size_t N>
bool IsIn(XmlName name, const char* const (&spaces)[N], std::string_view local)
{
    // The local name follows the last space. A name without a space belongs to no namespace and
    // does not match, even if its local part is right.
    const std::size_t space = name.rfind(' ');
    if (space == XmlName::npos || name.substr(space + 1) != local)
        return false;
    for (const char* uri : spaces)
        if (name.substr(0, space) == uri)
            return true;
    return false;
}

// The value under the first of the names that is present, or null if none is; this lets one call
// cover the transitional and the strict form.
template <std::size_t N>
const char* AttributeIn(const char** attributes, const char* const (&names)[N])
{
    for (const char* name : names)
        if (const char* value = XmlAttribute(attributes, name))
            return value;
    return nullptr;
}

// The main part of the package, from its relationships.
bool MainPart(ZipPackage& package, std::string& part, std::string& reason)
{
    std::vector<Relationship> main;
    if (!ReadRelationships(package, "", "/officeDocument", main, reason))
        return false;
    // Reading the relationships succeeds even when there is no _rels/.rels, so an empty list must
    // be caught before front() is called on it.
    if (main.empty())
    {
        reason = "it names no main part (_rels/.rels)";
        return false;
    }
    part = main.front().target;
    return true;
}

// Gathers the slide list and the slide size in one pass over the presentation part. Whether a
// slide is hidden is not said here but in the slide's own part, so the relationship ids are kept
// for CountOoxmlPresentation to follow.
class PresentationReader : public XmlHandler
{
public:
    bool OnStart(XmlName name, const char** attributes, int depth) override
    {
        if (depth == 1)
        {
            isPresentation = IsIn(name, kPresentationMl, "presentation");
            return isPresentation;
        }
        if (depth == 2)
        {
            // Set anew at each child of the root, so entries at depth 3 count only while the slide
            // list is the open element.
            m_inList = IsIn(name, kPresentationMl, "sldIdLst");
            if (IsIn(name, kPresentationMl, "sldSz"))
            {
                // A bare number is in EMUs: a width of 9144000 becomes 9144000 / 12700 = 720
                // points, or 10 inches.
                width = LengthInPoints(XmlAttribute(attributes, "cx"), 1 / kEmuPerPoint);
                height = LengthInPoints(XmlAttribute(attributes, "cy"), 1 / kEmuPerPoint);
            }
            return true;
        }
        // The slide list's own entries only; the sections of an extension
        // list the same slides again, in a namespace of their own.
        if (depth == 3 && m_inList && IsIn(name, kPresentationMl, "sldId"))
        {
            ++slides;
            const char* id = AttributeIn(attributes, kRelationshipIds);
            // An entry without an id is stored as an empty one, which keeps `ids` as long as
            // `slides`; its lookup later decides whether the presentation can be counted.
            ids.emplace_back(id != nullptr ? id : "");
        }
        return true;
    }

    bool OnEnd(XmlName, int depth) override
    {
        if (depth == 2)
            m_inList = false;
        return true;
    }

    bool isPresentation = false;
    std::uint32_t slides = 0;
    std::vector<std::string> ids;
    double width = -1;
    double height = -1;

private:
    bool m_inList = false;
};

// Reads a slide's root element only: its `show` says whether it is hidden.
class SlideRootReader : public XmlHandler
{
public:
    bool OnStart(XmlName name, const char** attributes, int) override
    {
        isSlide = IsIn(name, kPresentationMl, "sld");
        hidden = IsXmlFalse(XmlAttribute(attributes, "show"));
        // The first start tag is the root, and nothing after it is needed, so the reading ends
        // here and the slide's content is not gone through.
        return false;
    }
    bool isSlide = false;
    bool hidden = false;
};

// Picks two text fields out of the extended properties. A foreign root element stops the reading
// and leaves both empty, which CountOoxmlText sees as a missing page count.
class PropertiesReader : public XmlHandler
{
public:
    bool OnStart(XmlName name, const char**, int depth) override
    {
        if (depth == 1)
            m_ok = IsIn(name, kExtendedProperties, "Properties");
        // Cleared at each start and end tag, so text goes to a field only directly inside its
        // element, not between elements or after a nested one.
        m_field = nullptr;
        if (m_ok && depth == 2)
        {
            if (IsIn(name, kExtendedProperties, "Pages"))
                m_field = &pages;
            else if (IsIn(name, kExtendedProperties, "Application"))
                m_field = &application;
        }
        return m_ok;
    }
    bool OnEnd(XmlName, int) override
    {
        m_field = nullptr;
        return true;
    }
    bool OnText(std::string_view text, int depth) override
    {
        // Text can arrive in pieces and is appended until the field holds 256 bytes; the rest is
        // dropped.
        if (m_field != nullptr && depth == 2 && m_field->size() < 256)
            m_field->append(text.substr(0, 256 - m_field->size()));
        return true;
    }
    std::string pages;
    std::string application;

private:
    bool m_ok = false;
    // Points at `pages` or `application` of this same object, so a copy of the reader made in the
    // middle of a reading would write into the original.
    std::string* m_field = nullptr;
};

// The page size of the first section: the first w:pgSz of the body.
class FirstSectionReader : public XmlHandler
{
public:
    bool OnStart(XmlName name, const char** attributes, int) override
    {
        // Looked for at any depth, because a section's properties may sit inside its last
        // paragraph or at the end of the body. The first one in document order belongs to the
        // first section.
        if (!IsIn(name, kWordprocessingMl, "pgSz"))
            return true;
        static const char* const kWidth[] = {
            "http://schemas.openxmlformats.org/wordprocessingml/2006/main w",
            "http://purl.oclc.org/ooxml/wordprocessingml/main w"};
        static const char* const kHeight[] = {
            "http://schemas.openxmlformats.org/wordprocessingml/2006/main h",
            "http://purl.oclc.org/ooxml/wordprocessingml/main h"};
        // Twentieths of a point.
        width = LengthInPoints(AttributeIn(attributes, kWidth), 1.0 / 20);
        // A Letter page of 12240 by 15840 becomes 612 by 792 points.
        height = LengthInPoints(AttributeIn(attributes, kHeight), 1.0 / 20);
        // Later sections are not wanted, so the rest of the body, which may be long, is not read.
        return false;
    }
    double width = -1;
    double height = -1;
};
} // namespace

// Follows the package to its main part, takes the slide list from there, then opens the root of
// each listed slide to learn whether it is hidden. All of it must succeed before the count is
// marked as read; one bad slide refuses the whole presentation instead of giving a figure that is
// too low.
void CountOoxmlPresentation(ZipPackage& package, bool sizes, FormatCount& count)
{
    std::string part;
    if (!MainPart(package, part, count.reason))
        return;
    PresentationReader presentation;
    if (!ReadXmlPart(package, part, presentation, count.reason, kMaxPresentationBytes))
        return;
    if (!presentation.isPresentation)
    {
        count.reason = "its main part " + part + " is not a presentation";
        return;
    }
    // Hidden slides: each slide's root, looked up by its relationship, once
    // per slide however often the list names it.
    std::vector<Relationship> slideLinks;
    if (!ReadRelationships(package, part, "/slide", slideLinks, count.reason))
        return;
    std::unordered_map<std::string, std::string> slideParts;
    // If two relationships share an id, the first one stands.
    for (const Relationship& link : slideLinks)
        slideParts.emplace(link.id, link.target);
    std::unordered_map<std::string, bool> hiddenOf;
    std::uint32_t hidden = 0;
    for (const std::string& id : presentation.ids)
    {
        // Remembers the answer per id, so a list that names one hidden slide three times reads its
        // part once but still adds 3 to `hidden`, in step with the 3 entries in `slides`.
        auto known = hiddenOf.find(id);
        if (known == hiddenOf.end())
        {
            const auto slide = slideParts.find(id);
            // Two cases share this reason: an id that no slide relationship has, and a
            // relationship whose part is not in the package.
            if (slide == slideParts.end() || !package.Has(slide->second))
            {
                count.reason = "its slide list names a slide (" + id + ") that it does not hold";
                return;
            }
            SlideRootReader root;
            // Bounded by kSlideRootBytes because the root's start tag is all that is needed,
            // however large the slide is.
            if (!ReadXmlPart(package, slide->second, root, count.reason, kSlideRootBytes,
                             kSlidePiece))
                return;
            if (!root.isSlide)
            {
                count.reason = "its part " + slide->second + " is not a slide";
                return;
            }
            known = hiddenOf.emplace(id, root.hidden).first;
        }
        hidden += known->second ? 1 : 0;
    }
    count.read = true;
    count.countedBy = CountedBy::Exact;
    count.pages = presentation.slides;
    count.hidden = hidden;
    // A presentation has one slide size, so a single entry covers all slides, the hidden ones
    // included. An empty deck adds none.
    if (sizes && presentation.slides > 0)
        count.sizes.Add(PageSizeName(presentation.width, presentation.height), presentation.slides);
}

// Reports the page count saved in the extended properties; the document body is opened only for
// its page size. A missing properties part gives 0 pages with a doubt, while one that is there but
// cannot be read makes the count fail.
void CountOoxmlText(ZipPackage& package, bool sizes, FormatCount& count)
{
    std::string part;
    if (!MainPart(package, part, count.reason))
        return;
    // The figure does not come from this part, but a package without its document is refused
    // instead of being counted from its metadata alone.
    if (!package.Has(part))
    {
        count.reason = "it has no part " + part;
        return;
    }
    std::vector<Relationship> properties;
    if (!ReadRelationships(package, "", "/extended-properties", properties, count.reason))
        return;
    // Some packages hold the part under its usual name without a relationship to it; the id stays
    // empty because only the target is used.
    if (properties.empty() && package.Has("docProps/app.xml"))
        properties.push_back({"", "docProps/app.xml"});
    count.read = true;
    count.countedBy = CountedBy::Metadata;
    std::uint32_t pages = 0;
    if (properties.empty() || !package.Has(properties.front().target))
    {
        count.doubt = "it holds no page count (no docProps/app.xml): counted as 0 pages";
    }
    else
    {
        PropertiesReader reader;
        std::string problem;
        if (!ReadXmlPart(package, properties.front().target, reader, problem))
        {
            // Takes back the mark set above, so that CountOfficePages treats this as a failure and
            // keeps the reason.
            count.read = false;
            count.reason = problem;
            return;
        }
        if (!ParseXmlCount(reader.pages, pages))
            count.doubt = "its metadata holds no page count: counted as 0 pages";
        else if (pages == 0)
            count.doubt = "its metadata gives 0 pages";
        else
            count.doubt = WriterDoubt(reader.application);
    }
    count.pages = pages;
    if (sizes && pages > 0)
    {
        FirstSectionReader section;
        std::string ignored;
        // If the body cannot be read, the page count stands and the size is left out. A body that
        // names no page size still adds an entry, with -1 for both lengths.
        if (ReadXmlPart(package, part, section, ignored))
            count.sizes.Add(PageSizeName(section.width, section.height), pages);
    }
}
