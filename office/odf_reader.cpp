// The OpenDocument packages: presentations (their pages) and text documents
// (the page count their application wrote).
#include <cstring>
#include <map>
#include <set>

#include "office/office_count.h"
#include "office/office_parts.h"

namespace
{
// Each of these ends in a space because element and attribute names arrive as the namespace URI, a
// space and the local name. Is() and Attribute() put the local name straight behind the constant,
// so one without its space would match nothing.
constexpr const char* kOffice = "urn:oasis:names:tc:opendocument:xmlns:office:1.0 ";
constexpr const char* kDraw = "urn:oasis:names:tc:opendocument:xmlns:drawing:1.0 ";
constexpr const char* kStyle = "urn:oasis:names:tc:opendocument:xmlns:style:1.0 ";
constexpr const char* kMeta = "urn:oasis:names:tc:opendocument:xmlns:meta:1.0 ";
constexpr const char* kPresentation = "urn:oasis:names:tc:opendocument:xmlns:presentation:1.0 ";
constexpr const char* kFo = "urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0 ";
constexpr const char* kManifest = "urn:oasis:names:tc:opendocument:xmlns:manifest:1.0 ";

// Whether `name` is `local` in the namespace `space` (which ends in a space).
bool Is(XmlName name, const char* space, const char* local)
{
    const std::size_t length = std::strlen(space);
    // Comparing the sizes first rules out names that merely begin alike, and keeps the second
    // comparison from starting past the end of a short name, where compare() throws.
    return name.size() == length + std::strlen(local) && name.compare(0, length, space) == 0 &&
           name.compare(length, XmlName::npos, local) == 0;
}

// Null where the element does not carry the attribute, so callers test the result before they use
// it.
const char* Attribute(const char** attributes, const char* space, const char* local)
{
    return XmlAttribute(attributes, std::string(space) + local);
}

// Styles and master pages kept of one part, at most: a name per style.
constexpr std::size_t kMaxStyles = 65536;

// content.xml of a presentation: its pages, in office:body's
// office:presentation, and the drawing-page styles that hide a page.
class PresentationContent : public XmlHandler
{
public:
    bool OnStart(XmlName name, const char** attributes, int depth) override
    {
        // Returning false ends the reading without making it a failure. CountOdfPresentation
        // therefore asks IsContent() afterwards to tell a foreign root element from a presentation
        // without pages.
        if (depth == 1)
            return m_isContent = Is(name, kOffice, "document-content");
        if (depth == 2)
        {
            // Both flags are set anew at each child of the root, so the deeper branches know which
            // section they are in without keeping a stack of open elements.
            m_inStyles = Is(name, kOffice, "automatic-styles");
            m_inBody = Is(name, kOffice, "body");
        }
        else if (depth == 3)
        {
            m_inPresentation = m_inBody && Is(name, kOffice, "presentation");
            // Forget the previous style before looking at this element. Otherwise the properties
            // of a style of another family would be booked under the last drawing-page style's
            // name.
            m_style.clear();
            if (m_inStyles && Is(name, kStyle, "style"))
            {
                const char* family = Attribute(attributes, kStyle, "family");
                const char* styleName = Attribute(attributes, kStyle, "name");
                if (family != nullptr && std::strcmp(family, "drawing-page") == 0 && styleName)
                    m_style = styleName;
            }
            isPresentation |= m_inPresentation;
        }
        else if (depth == 4)
        {
            // One pass is enough because the format puts office:automatic-styles before
            // office:body: the hiding styles are already in m_hiddenStyles when the first page
            // asks for its own.
            if (!m_style.empty() && Is(name, kStyle, "drawing-page-properties"))
            {
                const char* visibility = Attribute(attributes, kPresentation, "visibility");
                if (visibility != nullptr && std::strcmp(visibility, "hidden") == 0 &&
                    m_hiddenStyles.size() < kMaxStyles)
                    m_hiddenStyles.insert(m_style);
            }
            if (m_inPresentation && Is(name, kDraw, "page"))
            {
                // Pages are counted before their style and master are looked at, so the limits on
                // kept names can cost a hidden mark or a size, but not a page.
                ++pages;
                const char* style = Attribute(attributes, kDraw, "style-name");
                if (style != nullptr && m_hiddenStyles.count(style) != 0)
                    ++hidden;
                const char* master = Attribute(attributes, kDraw, "master-page-name");
                const std::string masterName = master != nullptr ? master : "";
                // A page without a master is tallied under the empty name. Once kMaxStyles masters
                // are held, known ones go on counting and new ones are left out, so the tallies
                // can then add up to less than `pages`.
                if (pagesByMaster.size() < kMaxStyles || pagesByMaster.count(masterName) != 0)
                    ++pagesByMaster[masterName];
            }
        }
        return true;
    }

    bool OnEnd(XmlName, int depth) override
    {
        if (depth == 2)
            m_inStyles = m_inBody = false;
        else if (depth == 3)
            m_inPresentation = false;
        return true;
    }

    bool IsContent() const { return m_isContent; }

    bool isPresentation = false;
    std::uint32_t pages = 0;
    std::uint32_t hidden = 0;
    // Pages per master page name; CountOdfPresentation turns each entry into a page size once
    // styles.xml has been read.
    std::map<std::string, std::uint32_t> pagesByMaster;

private:
    bool m_isContent = false;
    bool m_inStyles = false;
    bool m_inBody = false;
    bool m_inPresentation = false;
    // Name of the drawing-page style now open, empty inside anything else; the depth 4 branch
    // relies on that.
    std::string m_style;
    std::set<std::string> m_hiddenStyles;
};

// styles.xml: the master pages' page layouts and the layouts' sizes.
class MasterStyles : public XmlHandler
{
public:
    bool OnStart(XmlName name, const char** attributes, int depth) override
    {
        if (depth == 2)
        {
            // Page layouts are accepted from either style section, master pages from
            // office:master-styles alone. The two are joined by name later, in SizeOf(), so their
            // order in the part does not matter.
            m_inStyles = Is(name, kOffice, "automatic-styles") || Is(name, kOffice, "styles");
            m_inMasters = Is(name, kOffice, "master-styles");
        }
        else if (depth == 3)
        {
            m_layout.clear();
            const char* own = Attribute(attributes, kStyle, "name");
            if (m_inStyles && own != nullptr && Is(name, kStyle, "page-layout"))
                m_layout = own;
            if (m_inMasters && own != nullptr && Is(name, kStyle, "master-page") &&
                masters.size() < kMaxStyles)
            {
                const char* layout = Attribute(attributes, kStyle, "page-layout-name");
                // emplace() keeps the first master page of a name, while the assignment to
                // `layouts` below lets the last layout of a name win.
                masters.emplace(own, layout != nullptr ? layout : "");
                // The map sorts its keys, so the first master in document order has to be
                // remembered separately; CountOdfText falls back on it.
                if (firstMaster.empty())
                    firstMaster = own;
            }
        }
        else if (depth == 4 && !m_layout.empty() && Is(name, kStyle, "page-layout-properties") &&
                 layouts.size() < kMaxStyles)
        {
            // A length here must carry a unit. The -1 makes a bare number negative, so "21" gives
            // -21, as little a size as the -1 of a missing attribute, while "21cm" gives about
            // 595.3 points.
            layouts[m_layout] = {LengthInPoints(Attribute(attributes, kFo, "page-width"), -1),
                                 LengthInPoints(Attribute(attributes, kFo, "page-height"), -1)};
        }
        return true;
    }

    bool OnEnd(XmlName, int depth) override
    {
        if (depth == 2)
            m_inStyles = m_inMasters = false;
        return true;
    }

    // The page size name of the master page `master`.
    std::string SizeOf(const std::string& master) const
    {
        // Two lookups, master to layout name and layout name to width and height. A miss in either
        // gives the unknown size, so the pages still appear in the tally.
        const auto found = masters.find(master);
        if (found == masters.end())
            return kUnknownPageSize;
        const auto layout = layouts.find(found->second);
        if (layout == layouts.end())
            return kUnknownPageSize;
        return PageSizeName(layout->second.first, layout->second.second);
    }

    std::map<std::string, std::string> masters;
    std::map<std::string, std::pair<double, double>> layouts;
    std::string firstMaster;

private:
    bool m_inStyles = false;
    bool m_inMasters = false;
    std::string m_layout;
};

// Collects what CountOdfText needs from meta.xml: the page-count attribute as unparsed text, and
// the name of the application that wrote it.
class MetaReader : public XmlHandler
{
public:
    bool OnStart(XmlName name, const char** attributes, int depth) override
    {
        // Any start or end tag closes the generator text, so characters that follow a nested
        // element are not added to the name.
        m_inGenerator = false;
        if (depth == 1)
            return m_ok = Is(name, kOffice, "document-meta");
        if (depth == 3 && Is(name, kMeta, "document-statistic"))
        {
            const char* count = Attribute(attributes, kMeta, "page-count");
            if (count != nullptr)
            {
                // Kept apart from the text itself so that a missing page count and an unreadable
                // one get different doubts.
                hasCount = true;
                pageCount = count;
            }
        }
        m_inGenerator = depth == 3 && Is(name, kMeta, "generator");
        return true;
    }
    bool OnEnd(XmlName, int) override
    {
        m_inGenerator = false;
        return true;
    }
    bool OnText(std::string_view text, int) override
    {
        // Text may come in several pieces, so it is appended, up to 256 bytes in all: with 250
        // held, a piece of 10 adds its first 6. The limit matters because WriterDoubt() can quote
        // the whole name.
        if (m_inGenerator && generator.size() < 256)
            generator.append(text.substr(0, 256 - generator.size()));
        return true;
    }
    bool IsMeta() const { return m_ok; }
    bool hasCount = false;
    std::string pageCount;
    std::string generator;

private:
    bool m_ok = false;
    bool m_inGenerator = false;
};

// Whether the manifest says that a part is encrypted.
class ManifestReader : public XmlHandler
{
public:
    bool OnStart(XmlName name, const char**, int) override
    {
        // Matched at any depth. One encrypted part settles the question, so the reading stops
        // there.
        if (Is(name, kManifest, "encryption-data"))
        {
            encrypted = true;
            return false;
        }
        return true;
    }
    bool encrypted = false;
};

// `reason`, or that the package is encrypted where its manifest says so: an
// encrypted part reads as anything but XML.
void NameEncryption(ZipPackage& package, std::string& reason)
{
    // Called after another part has failed to read. The earlier reason stays unless the manifest
    // can be read and names encryption; a problem with the manifest itself is dropped.
    ManifestReader manifest;
    std::string ignored;
    if (ReadXmlPart(package, "META-INF/manifest.xml", manifest, ignored) && manifest.encrypted)
        reason = "it is encrypted (protected by a password)";
}
} // namespace

// Takes the page count from content.xml and the sizes from styles.xml. An early return before
// `read` is set leaves the reason behind, and CountOfficePages then clears the figures.
void CountOdfPresentation(ZipPackage& package, bool sizes, FormatCount& count)
{
    PresentationContent content;
    if (!ReadXmlPart(package, "content.xml", content, count.reason))
    {
        NameEncryption(package, count.reason);
        return;
    }
    if (!content.IsContent() || !content.isPresentation)
    {
        count.reason = "its content.xml holds no presentation";
        return;
    }
    count.read = true;
    count.countedBy = CountedBy::Exact;
    count.pages = content.pages;
    count.hidden = content.hidden;
    if (!sizes)
        return;
    MasterStyles styles;
    std::string ignored;
    // The count is already complete here, so an unreadable styles.xml costs the sizes and nothing
    // else.
    if (!ReadXmlPart(package, "styles.xml", styles, ignored))
        return;
    for (const auto& master : content.pagesByMaster)
        count.sizes.Add(styles.SizeOf(master.first), master.second);
}

// Reports the page count stored in meta.xml instead of laying the text out, which is why `doubt`
// is set wherever that figure is missing, unreadable, zero or from an application WriterDoubt()
// does not know.
void CountOdfText(ZipPackage& package, bool sizes, FormatCount& count)
{
    MetaReader meta;
    // A package without meta.xml still counts as read if it has content.xml: `meta` keeps its
    // defaults, and the missing count becomes 0 pages with a doubt. A meta.xml that is there but
    // cannot be read is a failure.
    if (package.Has("meta.xml"))
    {
        if (!ReadXmlPart(package, "meta.xml", meta, count.reason))
        {
            NameEncryption(package, count.reason);
            return;
        }
        if (!meta.IsMeta())
        {
            count.reason = "its meta.xml is not a document's metadata";
            return;
        }
    }
    else if (!package.Has("content.xml"))
    {
        count.reason = "it has no part content.xml";
        return;
    }
    count.read = true;
    count.countedBy = CountedBy::Metadata;
    std::uint32_t pages = 0;
    if (!meta.hasCount)
        count.doubt = "its metadata holds no page count: counted as 0 pages";
    else if (!ParseXmlCount(meta.pageCount, pages))
        count.doubt = "its metadata's page count is no number: counted as 0 pages";
    else if (pages == 0)
        count.doubt = "its metadata gives 0 pages";
    else
        count.doubt = WriterDoubt(meta.generator);
    count.pages = pages;
    if (!sizes || pages == 0)
        return;
    // The standard master page is the one a text starts on unless its first
    // paragraph's style names another.
    MasterStyles styles;
    std::string ignored;
    if (!ReadXmlPart(package, "styles.xml", styles, ignored))
        return;
    // All pages are given the size of this one master. If styles.xml defines no master page, the
    // name is empty and SizeOf() answers with the unknown size.
    const std::string master =
        styles.masters.count("Standard") != 0 ? "Standard" : styles.firstMaster;
    count.sizes.Add(styles.SizeOf(master), pages);
}
