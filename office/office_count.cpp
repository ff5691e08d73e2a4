/*
 * Opens an office package, hands it to the reader for its format and returns one result in which a
 * failed count carries a reason and no figures. The format readers fill in a shared FormatCount
 * and mark it as read when they succeed; the entry point checks that mark last and wipes partial
 * results. The rest are helpers those readers call: finding the parts that a part links to,
 * turning written lengths into points, and judging whether a stored page count deserves a doubt.
 */
#include "office/office_count.h"

#include <cstdlib>
#include <cstring>

#include "office/office_parts.h"

namespace
{
constexpr const char* kPackageRelationships =
    "http://schemas.openxmlformats.org/package/2006/relationships";
// The .rels parts are small; one larger than this is no package's.
constexpr std::uint64_t kMaxRelationshipBytes = std::uint64_t{4} << 20;
// Relationships kept of one part, at most.
constexpr std::size_t kMaxRelationships = 65536;

// Appends the wanted relationships to the caller's vector as they are met. It holds references and
// a view, so the source name, the type ending and the vector must outlive it.
class RelationshipsReader : public XmlHandler
{
public:
    RelationshipsReader(const std::string& source, std::string_view typeEnd,
                        std::vector<Relationship>& found)
        : m_source(source), m_typeEnd(typeEnd), m_found(found)
    {
    }

    bool OnStart(XmlName name, const char** attributes, int depth) override
    {
        if (depth != 2 || name != std::string(kPackageRelationships) + " Relationship")
            return true;
        const char* type = XmlAttribute(attributes, "Type");
        const char* id = XmlAttribute(attributes, "Id");
        const char* target = XmlAttribute(attributes, "Target");
        const char* mode = XmlAttribute(attributes, "TargetMode");
        // An entry without a type, id or target is passed over, not treated as an error; so is one
        // that points outside the package.
        if (type == nullptr || id == nullptr || target == nullptr ||
            (mode != nullptr && std::strcmp(mode, "External") == 0))
            return true;
        const std::string_view typeText(type);
        // Only the end of the type is compared, since the transitional and strict forms differ in
        // what comes before it. With "/slide", a type ending in "/slide" matches and one ending in
        // "/slideLayout" does not. The size test must come first: the subtraction would wrap on a
        // shorter type.
        if (typeText.size() < m_typeEnd.size() ||
            typeText.substr(typeText.size() - m_typeEnd.size()) != m_typeEnd)
            return true;
        if (m_found.size() >= kMaxRelationships)
        {
            tooMany = true;
            return false;
        }
        const std::string resolved = ResolvePartName(m_source, target);
        // A target that resolves to no part name is dropped, so a later lookup of its id finds
        // nothing.
        if (!resolved.empty())
            m_found.push_back({id, resolved});
        return true;
    }

    bool tooMany = false;

private:
    const std::string& m_source;
    std::string_view m_typeEnd;
    std::vector<Relationship>& m_found;
};
} // namespace

bool ReadRelationships(ZipPackage& package, const std::string& source, std::string_view typeEnd,
                       std::vector<Relationship>& found, std::string& reason)
{
    const std::size_t slash = source.rfind('/');
    const std::string folder =
        slash == std::string::npos ? std::string() : source.substr(0, slash + 1);
    // "ppt/presentation.xml" gives "ppt/_rels/presentation.xml.rels", and the empty source gives
    // "_rels/.rels", the relationships of the package itself.
    const std::string name = folder + "_rels/" +
                             (slash == std::string::npos ? source : source.substr(slash + 1)) +
                             ".rels";
    if (!package.Has(name))
        return true;
    RelationshipsReader reader(source, typeEnd, found);
    if (!ReadXmlPart(package, name, reader, reason, kMaxRelationshipBytes))
        return false;
    // Stopping from inside the handler still counts as a successful read, so the limit has to be
    // reported here.
    if (reader.tooMany)
    {
        reason = "its part " + name + " holds more than " + std::to_string(kMaxRelationships) +
                 " relationships";
        return false;
    }
    return true;
}

double LengthInPoints(const char* text, double bareUnit)
{
    if (text == nullptr || *text == '\0')
        return -1;
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    // Written as !(value > 0) so that NaN is refused along with zero and negative numbers.
    if (end == text || !(value > 0))
        return -1;
    const std::string_view unit(end);
    // With a unit of 1/20 point, a bare "12240" gives 612 points.
    if (unit.empty())
        return value * bareUnit;
    if (unit == "pt")
        return value;
    if (unit == "in")
        return value * 72;
    if (unit == "cm")
        return value * 72 / 2.54;
    if (unit == "mm")
        return value * 72 / 25.4;
    if (unit == "pc" || unit == "pi")
        return value * 12;
    // The unit must follow the number directly and match exactly, so "21 cm" and "50%" are no
    // lengths.
    return -1;
}

bool IsXmlFalse(const char* value)
{
    // A missing attribute is not false: a slide that does not say `show` is a visible one.
    return value != nullptr && (std::strcmp(value, "0") == 0 || std::strcmp(value, "false") == 0);
}

std::string WriterDoubt(const std::string& writer)
{
    // Applications that lay the document out when they save it, and so
    // write the pages they laid out.
    static const char* const kLayingOut[] = {
        "Microsoft Office Word",
        "Microsoft Macintosh Word",
        "LibreOffice",
        "OpenOffice",
        "Collabora",
        "StarOffice",
        "NeoOffice",
        "WPS Office",
    };
    if (writer.empty())
        return "its page count is metadata from an unnamed application, which may not have laid "
               "its pages out";
    for (const char* name : kLayingOut)
        if (writer.compare(0, std::strlen(name), name) == 0)
            return std::string();
    return "its page count is metadata from " + writer +
           ", which is not known to lay its pages out: it may be stale";
}

FormatCount CountOfficePages(OfficeFormat format, const RandomAccess& file, bool sizes)
{
    FormatCount count;
    ZipPackage package;
    if (!package.Open(file, count.reason, count.readError))
        return count;
    switch (format)
    {
    case OfficeFormat::OoxmlPresentation:
        CountOoxmlPresentation(package, sizes, count);
        break;
    case OfficeFormat::OoxmlText:
        CountOoxmlText(package, sizes, count);
        break;
    case OfficeFormat::OdfPresentation:
        CountOdfPresentation(package, sizes, count);
        break;
    case OfficeFormat::OdfText:
        CountOdfText(package, sizes, count);
        break;
    }
    // A reader can give up halfway, so whatever it had filled in is cleared before the result goes
    // out.
    if (!count.read)
    {
        count.pages = 0;
        count.hidden = 0;
        count.sizes = PageSizeTally();
        // A failed read of the file can look like a damaged package to the reader, so the read
        // error replaces the reason it gave.
        if (package.ReadError() != 0)
        {
            count.readError = package.ReadError();
            count.reason = "cannot be read";
        }
    }
    return count;
}
