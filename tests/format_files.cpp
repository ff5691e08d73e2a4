/*
 * Builds office documents, ZIP archives and TIFF images in memory as strings, down to the single
 * header field, so that a caller can also have shapes an ordinary writer does not produce: untrue
 * sizes, shared data, looping directories. On the ZIP side each part is noted in an entry (offset,
 * sizes, CRC) while its header and data are appended; the central directory and the end record are
 * then written from those entries, so they must come last. The document builders put XML parts
 * together and pass them down that path. The large ones feed a repeated filler through zlib in
 * pieces, and the inflated text is never held whole. The TIFF side appends directories and goes
 * back to patch the offset that leads to each.
 */
#include "tests/format_files.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace formatfiles
{
namespace
{
// Low byte first, as ZIP wants whatever the host's own order is. Bits above the sixteenth are
// dropped.
void Put16(std::string& out, std::uint32_t value)
{
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

// The low half goes first: 0x04034b50 comes out as the bytes 50 4B 03 04, the "PK" that opens a
// local header.
void Put32(std::string& out, std::uint32_t value)
{
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

void Put64(std::string& out, std::uint64_t value)
{
    Put32(out, static_cast<std::uint32_t>(value));
    Put32(out, static_cast<std::uint32_t>(value >> 32));
}

// One call covers the whole string, so its length has to fit zlib's uInt.
std::uint32_t CrcOf(const std::string& bytes)
{
    return static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

// Calls `more(piece)` for the pieces to deflate until it returns false.
template <typename More> std::string RawDeflate(More more)
{
    // Zeroed so that zlib uses its default allocator, which deflateInit2 reads from these fields.
    z_stream stream{};
    // The negative window size asks for a bare deflate stream without the zlib header and
    // checksum, which is the form a ZIP entry holds.
    if (deflateInit2(&stream, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2");
    std::string out;
    std::string piece;
    std::string buffer(1 << 16, '\0');
    bool last = false;
    while (!last)
    {
        piece.clear();
        // The piece handed over together with false still counts: it is compressed below with
        // Z_FINISH. A callback may therefore return its last data and false in one call.
        last = !more(piece);
        stream.next_in = reinterpret_cast<Bytef*>(piece.data());
        stream.avail_in = static_cast<uInt>(piece.size());
        // A full output buffer means deflate may hold more, so it is called again until it leaves
        // room. By then it has also taken in the whole piece, which is why the piece may be
        // cleared for the next round.
        do
        {
            stream.next_out = reinterpret_cast<Bytef*>(buffer.data());
            stream.avail_out = static_cast<uInt>(buffer.size());
            deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
            out.append(buffer.data(), buffer.size() - stream.avail_out);
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    return out;
}

// What the local header and the central directory both say about one part. The two are written
// from the same entry, so they agree on everything, the stated sizes included.
struct Entry
{
    std::string name;
    std::uint16_t method;
    std::uint16_t flag;
    std::uint32_t crc;
    std::uint64_t compressed;
    std::uint64_t inflated;
    // Where the part's local header begins in the archive, so it has to be taken before that
    // header is appended.
    std::uint64_t offset;
};

// Writes 30 fixed bytes and the name; the data must follow at once. CRC and sizes stand in the
// header itself, with no data descriptor after the data, so the entry has to be complete by now.
void PutLocal(std::string& out, const Entry& entry)
{
    Put32(out, 0x04034b50);
    Put16(out, 20);
    Put16(out, entry.flag);
    Put16(out, entry.method);
    Put16(out, 0);
    // The DOS date for 1 January 1980. It is fixed, like the zero time before it, so the same
    // parts give the same bytes on every run.
    Put16(out, 0x21);
    Put32(out, entry.crc);
    Put32(out, static_cast<std::uint32_t>(entry.compressed));
    Put32(out, static_cast<std::uint32_t>(entry.inflated));
    Put16(out, static_cast<std::uint32_t>(entry.name.size()));
    Put16(out, 0);
    out += entry.name;
}

// Writes 46 fixed bytes and the name, with no extra field or comment. ZipClaimingEntries finds the
// start of its directory by that length, so a field added here must be counted there.
void PutCentral(std::string& out, const Entry& entry)
{
    Put32(out, 0x02014b50);
    Put16(out, 20);
    Put16(out, 20);
    Put16(out, entry.flag);
    Put16(out, entry.method);
    Put16(out, 0);
    Put16(out, 0x21);
    Put32(out, entry.crc);
    Put32(out, static_cast<std::uint32_t>(entry.compressed));
    Put32(out, static_cast<std::uint32_t>(entry.inflated));
    Put16(out, static_cast<std::uint32_t>(entry.name.size()));
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, 0);
    Put32(out, 0);
    Put32(out, static_cast<std::uint32_t>(entry.offset));
    out += entry.name;
}

// Writes the 22-byte plain end record, without a comment. ZipClaimingEntries cuts off exactly that
// many bytes to put other records in its place.
void PutEnd(std::string& out, std::uint64_t entries, std::uint64_t directorySize,
            std::uint64_t directoryOffset)
{
    Put32(out, 0x06054b50);
    Put16(out, 0);
    Put16(out, 0);
    // The field has 16 bits; 0xFFFF is also the value that sends a reader to the ZIP64 record for
    // the real count.
    Put16(out, static_cast<std::uint32_t>(std::min<std::uint64_t>(entries, 0xFFFF)));
    Put16(out, static_cast<std::uint32_t>(std::min<std::uint64_t>(entries, 0xFFFF)));
    Put32(out, static_cast<std::uint32_t>(directorySize));
    Put32(out, static_cast<std::uint32_t>(directoryOffset));
    Put16(out, 0);
}

// `flag` goes into the general purpose bits of every part and changes nothing about the data,
// which is how PptxEncryptedPart marks plain data as encrypted.
std::string Zip(const std::vector<ZipPart>& parts, std::uint16_t flag)
{
    std::string out;
    std::vector<Entry> entries;
    for (const ZipPart& part : parts)
    {
        // The CRC and the inflated size are those of the uncompressed bytes, also for a deflated
        // part. The compressed size stays 0 until the data is made.
        Entry entry{part.name, static_cast<std::uint16_t>(part.deflate ? 8 : 0),
                    flag,      CrcOf(part.bytes),
                    0,         part.bytes.size(),
                    out.size()};
        bool given = false;
        const std::string data = part.deflate ? RawDeflate(
                                                    [&](std::string& piece)
                                                    {
                                                        if (!given)
                                                            piece = part.bytes;
                                                        given = true;
                                                        return false;
                                                    })
                                              : part.bytes;
        // Known only after compression, and needed by the header that goes in front of the data.
        entry.compressed = data.size();
        PutLocal(out, entry);
        out += data;
        entries.push_back(entry);
    }
    // Taken before the directory is appended: it is the directory's offset, and the growth of
    // `out` from here on is its size.
    const std::uint64_t directory = out.size();
    for (const Entry& entry : entries)
        PutCentral(out, entry);
    PutEnd(out, entries.size(), out.size() - directory, directory);
    return out;
}

// This table and the next two are indexed by the same number: 0 for the transitional namespaces, 1
// for the strict ones. Their rows have to stay in step.
const char* const kPml[] = {"http://schemas.openxmlformats.org/presentationml/2006/main",
                            "http://purl.oclc.org/ooxml/presentationml/main"};
const char* const kRelNs[] = {"http://schemas.openxmlformats.org/officeDocument/2006/relationships",
                              "http://purl.oclc.org/ooxml/officeDocument/relationships"};
const char* const kRelTypes[] = {
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/",
    "http://purl.oclc.org/ooxml/officeDocument/relationships/"};
const char* const kPackageRels = "http://schemas.openxmlformats.org/package/2006/relationships";

// Takes finished Relationship elements and joins them unchanged. An empty list gives a valid
// element without children.
std::string Rels(const std::vector<std::string>& relationships)
{
    std::string text =
        std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"") +
        kPackageRels + "\">";
    for (const std::string& one : relationships)
        text += one;
    return text + "</Relationships>";
}

// The values go in without escaping, so they must not hold quotes, ampersands or angle brackets.
std::string Relationship(const std::string& id, const std::string& type, const std::string& target)
{
    return "<Relationship Id=\"" + id + "\" Type=\"" + type + "\" Target=\"" + target + "\"/>";
}

// The package's root relationships, whose one link leads to the main part. `strict` is an index
// into the tables above and must be 0 or 1.
std::string MainRels(int strict, const std::string& target)
{
    return Rels({Relationship("rId1", std::string(kRelTypes[strict]) + "officeDocument", target)});
}

// Leaves the root element open: the caller adds the content and the closing tag, or leaves the tag
// out on purpose as PptxDeepNesting does.
std::string PresentationOpen(int strict)
{
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><p:presentation xmlns:p=\"") +
           kPml[strict] + "\" xmlns:r=\"" + kRelNs[strict] + "\">";
}

// A visible slide has no `show` attribute at all, since shown is the default; only a hidden one
// carries show="0".
std::string SlidePart(bool hidden)
{
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><p:sld xmlns:p=\"") + kPml[0] +
           "\"" + (hidden ? " show=\"0\"" : "") + "><p:cSld><p:spTree/></p:cSld></p:sld>";
}
} // namespace

std::string MakeZip(const std::vector<ZipPart>& parts)
{
    return Zip(parts, 0);
}

// Deflates prefix, `count` copies of fill and suffix without building the whole text. `inflated`
// gets its length by arithmetic: a 10-byte prefix, 1000 copies of 5 bytes and a 3-byte suffix give
// 5013.
std::string DeflateRepeated(const std::string& prefix, const std::string& fill, std::uint64_t count,
                            const std::string& suffix, std::uint64_t& inflated)
{
    // Has to be worked out first, since the callback below counts `count` down to 0.
    inflated = prefix.size() + fill.size() * count + suffix.size();
    int stage = 0;
    std::string block;
    // How many copies make up a block of about 1 MiB. For "<p:x>" that is 1048576 / 5 = 209715
    // copies. The inner maximum keeps an empty fill from dividing by zero, the outer one keeps at
    // least one copy for a fill longer than the block.
    const std::uint64_t perBlock =
        std::max<std::uint64_t>(1, (1 << 20) / std::max<std::size_t>(1, fill.size()));
    for (std::uint64_t i = 0; i < perBlock; ++i)
        block += fill;
    return RawDeflate(
        [&](std::string& piece)
        {
            if (stage == 0)
            {
                piece = prefix;
                stage = 1;
                return true;
            }
            if (stage == 1 && count > 0)
            {
                // The last block may be shorter: a count of 500000 at 209715 a block goes out as
                // 209715, 209715 and 80570 copies. The cut falls between copies, never inside one.
                const std::uint64_t n = std::min(count, perBlock);
                piece.assign(block, 0, static_cast<std::size_t>(n * fill.size()));
                count -= n;
                return true;
            }
            // Reached once the copies are used up, and straight after the prefix when count is 0.
            // An empty suffix is still handed over, as the false is what finishes the stream.
            piece = suffix;
            return false;
        });
}

// The CRC of the text that DeflateRepeated compresses for the same arguments, carried from piece
// to piece. The two must be given the same four values, or the archive states a CRC that its data
// does not have.
std::uint32_t Crc(const std::string& prefix, const std::string& fill, std::uint64_t count,
                  const std::string& suffix)
{
    uLong crc =
        crc32(0, reinterpret_cast<const Bytef*>(prefix.data()), static_cast<uInt>(prefix.size()));
    std::string block;
    for (int i = 0; i < 4096; ++i)
        block += fill;
    // Whole blocks of 4096 copies first, then the rest one by one: 10000 copies take two blocks
    // and 1808 single steps.
    while (count >= 4096)
    {
        crc = crc32(crc, reinterpret_cast<const Bytef*>(block.data()),
                    static_cast<uInt>(block.size()));
        count -= 4096;
    }
    for (std::uint64_t i = 0; i < count; ++i)
        crc =
            crc32(crc, reinterpret_cast<const Bytef*>(fill.data()), static_cast<uInt>(fill.size()));
    crc =
        crc32(crc, reinterpret_cast<const Bytef*>(suffix.data()), static_cast<uInt>(suffix.size()));
    return static_cast<std::uint32_t>(crc);
}

// Trusts the caller for the inflated size and the CRC and copies them into the headers unchecked,
// which is what allows a part to declare a size that its data does not have.
std::string MakeZipOfDeflated(const std::vector<DeflatedPart>& parts)
{
    std::string out;
    std::vector<Entry> entries;
    for (const DeflatedPart& part : parts)
    {
        Entry entry{part.name, 8, 0, part.crc, part.bytes.size(), part.inflated, out.size()};
        PutLocal(out, entry);
        out += part.bytes;
        entries.push_back(entry);
    }
    const std::uint64_t directory = out.size();
    for (const Entry& entry : entries)
        PutCentral(out, entry);
    PutEnd(out, entries.size(), out.size() - directory, directory);
    return out;
}

// `hidden` holds slide numbers counted from 1; a number beyond `slides` matches none. `cx` and
// `cy` are in EMU, 914400 to the inch, so 9144000 by 6858000 is a slide 10 by 7.5 inches.
std::vector<ZipPart> PresentationParts(int slides, const std::vector<int>& hidden, long cx, long cy,
                                       bool sections, bool strict)
{
    const int ns = strict ? 1 : 0;
    std::vector<ZipPart> parts;
    parts.push_back({"_rels/.rels", MainRels(ns, "ppt/presentation.xml")});
    std::string presentation = PresentationOpen(ns) + "<p:sldIdLst>";
    std::vector<std::string> links;
    for (int i = 1; i <= slides; ++i)
    {
        // Slide ids start at 256, the lowest the format allows, and rId numbers at 1. The link
        // added next must use the same rId, or the slide in the list leads nowhere.
        presentation += "<p:sldId id=\"" + std::to_string(255 + i) + "\" r:id=\"rId" +
                        std::to_string(i) + "\"/>";
        links.push_back(Relationship("rId" + std::to_string(i),
                                     std::string(kRelTypes[ns]) + "slide",
                                     "slides/slide" + std::to_string(i) + ".xml"));
    }
    presentation += "</p:sldIdLst><p:sldSz cx=\"" + std::to_string(cx) + "\" cy=\"" +
                    std::to_string(cy) + "\"/><p:notesSz cx=\"6858000\" cy=\"9144000\"/>";
    if (sections)
    {
        // Puts all slides in one section, repeating the ids of the main list. The elements are
        // again called sldId and differ only in their namespace, so a count by local name alone
        // would give twice the slides.
        presentation += "<p:extLst><p:ext uri=\"{521415D9-36F7-43E2-AB2F-B90AF26B5E84}\">"
                        "<p14:sectionLst xmlns:p14=\"http://schemas.microsoft.com/office/"
                        "powerpoint/2010/main\"><p14:section name=\"One\"><p14:sldIdLst>";
        for (int i = 1; i <= slides; ++i)
            presentation += "<p14:sldId id=\"" + std::to_string(255 + i) + "\"/>";
        presentation += "</p14:sldIdLst></p14:section></p14:sectionLst></p:ext></p:extLst>";
    }
    presentation += "</p:presentation>";
    parts.push_back({"ppt/presentation.xml", presentation});
    parts.push_back({"ppt/_rels/presentation.xml.rels", Rels(links)});
    // Same numbers as in the links above, so every target has its part.
    for (int i = 1; i <= slides; ++i)
        parts.push_back({"ppt/slides/slide" + std::to_string(i) + ".xml",
                         SlidePart(std::find(hidden.begin(), hidden.end(), i) != hidden.end())});
    return parts;
}

std::string Pptx(int slides, const std::vector<int>& hidden)
{
    return MakeZip(PresentationParts(slides, hidden));
}

// The body is one short paragraph whatever `pages` says; the page count exists only as a statement
// in docProps/app.xml.
std::string Docx(int pages, const char* application)
{
    const std::string w = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
    std::vector<ZipPart> parts;
    std::vector<std::string> links = {
        Relationship("rId1", std::string(kRelTypes[0]) + "officeDocument", "word/document.xml")};
    // Without an application there is neither the properties part nor a link to it, and `pages` is
    // then not used.
    if (application != nullptr)
    {
        links.push_back(Relationship("rId2", std::string(kRelTypes[0]) + "extended-properties",
                                     "docProps/app.xml"));
        std::string app = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Properties xmlns=\"http://"
                          "schemas.openxmlformats.org/officeDocument/2006/extended-properties\">"
                          "<Application>" +
                          std::string(application) + "</Application>";
        // A negative count leaves the element out, while 0 is written as a count of 0.
        if (pages >= 0)
            app += "<Pages>" + std::to_string(pages) + "</Pages>";
        parts.push_back({"docProps/app.xml", app + "</Properties>"});
    }
    parts.push_back({"_rels/.rels", Rels(links)});
    // The page size is in twentieths of a point: 11906 / 20 = 595.3 points, or 210 mm, and 16838
    // gives 297 mm, an A4 sheet.
    parts.push_back({"word/document.xml",
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document xmlns:w=\"" + w +
                         "\"><w:body><w:p><w:r><w:t>One</w:t></w:r></w:p><w:sectPr><w:pgSz "
                         "w:w=\"11906\" w:h=\"16838\"/></w:sectPr></w:body></w:document>"});
    return MakeZip(parts);
}

namespace
{
const char* const kOdfNs =
    "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
    "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
    "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
    "xmlns:presentation=\"urn:oasis:names:tc:opendocument:xmlns:presentation:1.0\" "
    "xmlns:meta=\"urn:oasis:names:tc:opendocument:xmlns:meta:1.0\" "
    "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\"";

// Shared by Odp and Odt. The layout is reached in two steps, from master page to page layout:
// "Default" leads to PM1 with 28 by 21 cm, "Standard" to PM2 with 21 by 29.7 cm.
std::string OdfStyles()
{
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-styles ") +
           kOdfNs +
           "><office:automatic-styles><style:page-layout style:name=\"PM1\"><style:page-layout-"
           "properties fo:page-width=\"28cm\" fo:page-height=\"21cm\"/></style:page-layout>"
           "<style:page-layout style:name=\"PM2\"><style:page-layout-properties "
           "fo:page-width=\"21cm\" fo:page-height=\"29.7cm\"/></style:page-layout>"
           "</office:automatic-styles><office:master-styles><style:master-page "
           "style:name=\"Default\" style:page-layout-name=\"PM1\"/><style:master-page "
           "style:name=\"Standard\" style:page-layout-name=\"PM2\"/></office:master-styles>"
           "</office:document-styles>";
}
} // namespace

// A page is hidden through its style, not by an attribute of its own: numbers found in `hidden`
// (counted from 1) get dp2, whose visibility is hidden, the others dp1.
std::string Odp(int pages, const std::vector<int>& hidden)
{
    std::string content =
        std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content ") +
        kOdfNs +
        "><office:automatic-styles><style:style style:name=\"dp1\" "
        "style:family=\"drawing-page\"/><style:style style:name=\"dp2\" "
        "style:family=\"drawing-page\"><style:drawing-page-properties "
        "presentation:visibility=\"hidden\"/></style:style></office:automatic-"
        "styles><office:body><office:presentation>";
    for (int i = 1; i <= pages; ++i)
        content += std::string("<draw:page draw:name=\"p") + std::to_string(i) +
                   "\" draw:master-page-name=\"Default\" draw:style-name=\"" +
                   (std::find(hidden.begin(), hidden.end(), i) != hidden.end() ? "dp2" : "dp1") +
                   "\"/>";
    content += "</office:presentation></office:body></office:document-content>";
    // The mimetype comes first and is stored, not deflated, as OpenDocument asks: after a 30-byte
    // header and the 8-byte name, its text can be read at offset 38.
    return MakeZip({{"mimetype", "application/vnd.oasis.opendocument.presentation", false},
                    {"content.xml", content},
                    {"styles.xml", OdfStyles()}});
}

// The text is empty, so the page count is found only in meta.xml. A null generator or a negative
// count leaves its element out, but the part is there in any case.
std::string Odt(int pages, const char* generator)
{
    std::string meta =
        std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-meta ") + kOdfNs +
        "><office:meta>";
    if (generator != nullptr)
        meta += std::string("<meta:generator>") + generator + "</meta:generator>";
    if (pages >= 0)
        meta += "<meta:document-statistic meta:page-count=\"" + std::to_string(pages) + "\"/>";
    meta += "</office:meta></office:document-meta>";
    return MakeZip({{"mimetype", "application/vnd.oasis.opendocument.text", false},
                    {"content.xml",
                     std::string("<?xml version=\"1.0\"?><office:document-content ") + kOdfNs +
                         "><office:body><office:text/></office:body></office:document-content>"},
                    {"meta.xml", meta},
                    {"styles.xml", OdfStyles()}});
}

// The archive truly holds one part; only the counts in the end records say `entries`.
std::string ZipClaimingEntries(std::uint64_t entries)
{
    std::string out = MakeZip({{"a.xml", "<a/>"}});
    // Drop the plain end record; write a ZIP64 one that claims `entries`.
    out.resize(out.size() - 22);
    // One directory entry is left at the end: 46 fixed bytes and the 5 of the name "a.xml". A
    // change of that name has to change the 5 here and below.
    const std::uint64_t directory = out.size() - (46 + 5);
    const std::uint64_t end64 = out.size();
    Put32(out, 0x06064b50);
    // The record's size without its signature and this field: 56 bytes in all, less 12.
    Put64(out, 44);
    Put16(out, 45);
    Put16(out, 45);
    Put32(out, 0);
    Put32(out, 0);
    Put64(out, entries);
    Put64(out, entries);
    Put64(out, 46 + 5);
    Put64(out, directory);
    // The locator, which gives the offset of the ZIP64 record. It has to stand directly before the
    // plain end record, where a reader looks for it.
    Put32(out, 0x07064b50);
    Put32(out, 0);
    Put64(out, end64);
    Put32(out, 1);
    Put32(out, 0x06054b50);
    Put16(out, 0);
    Put16(out, 0);
    // Full fields mean that the value is in the ZIP64 record, so counts, size and offset are all
    // read from there.
    Put16(out, 0xFFFF);
    Put16(out, 0xFFFF);
    Put32(out, 0xFFFFFFFF);
    Put32(out, 0xFFFFFFFF);
    Put16(out, 0);
    return out;
}

// Writes a true archive of many parts, p0, p1 and so on, each stored with no data. For empty data
// CRC and sizes are all 0.
std::string ZipOfEmptyParts(std::uint32_t entries)
{
    std::string out;
    std::vector<Entry> list;
    list.reserve(entries);
    for (std::uint32_t i = 0; i < entries; ++i)
    {
        Entry entry{"p" + std::to_string(i), 0, 0, 0, 0, 0, out.size()};
        PutLocal(out, entry);
        list.push_back(std::move(entry));
    }
    const std::uint64_t directory = out.size();
    for (const Entry& entry : list)
        PutCentral(out, entry);
    // Up to 65535 parts the plain record holds the count; from 65536 on the ZIP64 record and its
    // locator are needed as well.
    if (entries > 0xFFFF)
    {
        const std::uint64_t end64 = out.size();
        Put32(out, 0x06064b50);
        Put64(out, 44);
        Put16(out, 45);
        Put16(out, 45);
        Put32(out, 0);
        Put32(out, 0);
        Put64(out, entries);
        Put64(out, entries);
        Put64(out, end64 - directory);
        Put64(out, directory);
        Put32(out, 0x07064b50);
        Put32(out, 0);
        Put64(out, end64);
        Put32(out, 1);
        // Only the count is given as full here; size and offset are written as they are.
        PutEnd(out, 0xFFFF, end64 - directory, directory);
    }
    else
    {
        PutEnd(out, entries, out.size() - directory, directory);
    }
    return out;
}

// The presentation is `bytes` spaces between its opening and closing tags, which deflate to very
// little. A `declared` other than 0 is stated as the inflated size in place of the true one, while
// the CRC stays that of the real text.
std::string PptxInflatingPresentation(std::uint64_t bytes, std::uint64_t declared)
{
    const std::string prefix = PresentationOpen(0);
    const std::string suffix = "</p:presentation>";
    std::uint64_t inflated = 0;
    const std::string data = DeflateRepeated(prefix, " ", bytes, suffix, inflated);
    std::string out;
    std::vector<DeflatedPart> parts;
    const std::string rels = MainRels(0, "ppt/presentation.xml");
    std::uint64_t relsSize = 0;
    // A braced list is evaluated from left to right, so DeflateRepeated has set relsSize before
    // the next element reads it. Putting the size first would store 0.
    parts.push_back({"_rels/.rels", DeflateRepeated(rels, "", 0, "", relsSize), relsSize,
                     Crc(rels, "", 0, "")});
    parts.push_back({"ppt/presentation.xml", data, declared != 0 ? declared : inflated,
                     Crc(prefix, " ", bytes, suffix)});
    return MakeZipOfDeflated(parts);
}

// The list repeats one entry, so `slides` ids lead through rId1 to a single slide part. At 31
// bytes an entry, a million slides inflate to 31,000,000 bytes of list from a small file.
std::string PptxLongSlideList(std::uint64_t slides)
{
    const std::string prefix = PresentationOpen(0) + "<p:sldIdLst>";
    const std::string fill = "<p:sldId id=\"256\" r:id=\"rId1\"/>";
    const std::string suffix = "</p:sldIdLst></p:presentation>";
    std::uint64_t inflated = 0;
    const std::string data = DeflateRepeated(prefix, fill, slides, suffix, inflated);
    const std::string rels = MainRels(0, "ppt/presentation.xml");
    std::uint64_t relsSize = 0;
    const std::string links =
        Rels({Relationship("rId1", std::string(kRelTypes[0]) + "slide", "slides/slide1.xml")});
    std::uint64_t linksSize = 0;
    const std::string slide = SlidePart(false);
    std::uint64_t slideSize = 0;
    return MakeZipOfDeflated(
        {{"_rels/.rels", DeflateRepeated(rels, "", 0, "", relsSize), relsSize,
          Crc(rels, "", 0, "")},
         {"ppt/presentation.xml", data, inflated, Crc(prefix, fill, slides, suffix)},
         {"ppt/_rels/presentation.xml.rels", DeflateRepeated(links, "", 0, "", linksSize),
          linksSize, Crc(links, "", 0, "")},
         {"ppt/slides/slide1.xml", DeflateRepeated(slide, "", 0, "", slideSize), slideSize,
          Crc(slide, "", 0, "")}});
}

// The data of a slide is in the archive once, yet each slide has its own directory entry. An
// additional slide adds no part data but counts another 60 KiB or so when inflated.
std::string PptxOverlappingSlides(int slides)
{
    std::vector<ZipPart> parts = PresentationParts(slides, {}, 9144000, 6858000, false);
    // Every slide's entry in the directory leads to the data of the first.
    const std::string padded = std::string("<?xml version=\"1.0\"?>") +
                               std::string(60 * 1024, ' ') + "<p:sld xmlns:p=\"" + kPml[0] + "\"/>";
    std::string out;
    std::vector<Entry> entries;
    Entry shared{};
    bool sharedWritten = false;
    for (ZipPart& part : parts)
    {
        const bool slide = part.name.compare(0, 11, "ppt/slides/") == 0;
        if (slide)
        {
            char name[32];
            // Numbered by the entries so far. Three parts come before the slides, so the first is
            // s000003.xml.
            std::snprintf(name, sizeof name, "ppt/slides/s%06d.xml",
                          static_cast<int>(entries.size()));
            part.name = name;
            part.bytes = padded;
        }
        // Copies the first slide's offset, sizes and CRC under a new name and writes no data. The
        // local header they lead to carries the first slide's name.
        if (slide && sharedWritten)
        {
            Entry entry = shared;
            entry.name = part.name;
            entries.push_back(entry);
            continue;
        }
        bool given = false;
        const std::string data = RawDeflate(
            [&](std::string& piece)
            {
                if (!given)
                    piece = part.bytes;
                given = true;
                return false;
            });
        Entry entry{part.name, 8, 0, CrcOf(part.bytes), data.size(), part.bytes.size(), out.size()};
        PutLocal(out, entry);
        out += data;
        entries.push_back(entry);
        if (slide)
        {
            shared = entry;
            sharedWritten = true;
        }
    }
    // The relationships lead to the renamed slides.
    std::string links;
    std::vector<std::string> relationships;
    int n = 0;
    // Entries are in slide order, so the rIds counted here match those that PresentationParts put
    // in the slide list. The first four characters, "ppt/", are dropped because targets are
    // relative to that folder: "slides/s000003.xml".
    for (const Entry& entry : entries)
        if (entry.name.compare(0, 12, "ppt/slides/s") == 0)
            relationships.push_back(Relationship("rId" + std::to_string(++n),
                                                 std::string(kRelTypes[0]) + "slide",
                                                 entry.name.substr(4)));
    const std::string rels = Rels(relationships);
    bool given = false;
    const std::string data = RawDeflate(
        [&](std::string& piece)
        {
            if (!given)
                piece = rels;
            given = true;
            return false;
        });
    // The relationships written in the loop name the old slide parts. A new copy is appended and
    // the entry turned to it; the old bytes stay in the archive, but the directory no longer leads
    // to them. This has to happen before the directory is written.
    for (Entry& entry : entries)
        if (entry.name == "ppt/_rels/presentation.xml.rels")
        {
            entry = Entry{entry.name, 8, 0, CrcOf(rels), data.size(), rels.size(), out.size()};
            PutLocal(out, entry);
            out += data;
        }
    const std::uint64_t directory = out.size();
    for (const Entry& entry : entries)
        PutCentral(out, entry);
    PutEnd(out, entries.size(), out.size() - directory, directory);
    return out;
}

// Each entity from a1 to a9 holds ten references to the one before, and a0 is "lol". Expanding
// &a9; in full would give 10^9 times three characters, 3,000,000,000, from a part of a few hundred
// bytes.
std::string PptxEntityBomb()
{
    std::string doctype = "<?xml version=\"1.0\"?><!DOCTYPE p:presentation [<!ENTITY a0 \"lol\">";
    for (int i = 1; i < 10; ++i)
    {
        doctype += "<!ENTITY a" + std::to_string(i) + " \"";
        for (int j = 0; j < 10; ++j)
            doctype += "&a" + std::to_string(i - 1) + ";";
        doctype += "\">";
    }
    doctype += "]><p:presentation xmlns:p=\"" + std::string(kPml[0]) +
               "\"><p:sldIdLst>&a9;</p:sldIdLst></p:presentation>";
    return MakeZip(
        {{"_rels/.rels", MainRels(0, "ppt/presentation.xml")}, {"ppt/presentation.xml", doctype}});
}

// Opens `depth` elements inside the presentation and closes none, nor the presentation itself, so
// the text is not well-formed and ends at its deepest point.
std::string PptxDeepNesting(int depth)
{
    std::uint64_t inflated = 0;
    const std::string prefix = PresentationOpen(0);
    const std::string data =
        DeflateRepeated(prefix, "<p:x>", static_cast<std::uint64_t>(depth), "", inflated);
    const std::string rels = MainRels(0, "ppt/presentation.xml");
    std::uint64_t relsSize = 0;
    return MakeZipOfDeflated({{"_rels/.rels", DeflateRepeated(rels, "", 0, "", relsSize), relsSize,
                               Crc(rels, "", 0, "")},
                              {"ppt/presentation.xml", data, inflated,
                               Crc(prefix, "<p:x>", static_cast<std::uint64_t>(depth), "")}});
}

// Bit 0 of the flags says that a part is encrypted. It is set on every part here, although the
// data is plain deflate.
std::string PptxEncryptedPart()
{
    return Zip(PresentationParts(2, {}), 1);
}

namespace
{
// Writes TIFF pieces in either byte order and in either the classic or the BigTIFF layout. It
// holds only those two choices; the file itself is the string passed to each method.
class TiffWriter
{
public:
    TiffWriter(bool bigEndian, bool big) : m_bigEndian(bigEndian), m_big(big) {}

    // The value 42 in two bytes is 00 2A in big-endian order and 2A 00 in little-endian order.
    void Put(std::string& out, std::uint64_t value, int size) const
    {
        for (int i = 0; i < size; ++i)
        {
            const int shift = m_bigEndian ? 8 * (size - 1 - i) : 8 * i;
            out += static_cast<char>((value >> shift) & 0xFF);
        }
    }
    // Replaces exactly as many bytes as it writes, so no offset already noted moves. The bytes
    // must be there already, as the zero that Directory leaves for the next offset is.
    void PutAt(std::string& out, std::size_t at, std::uint64_t value, int size) const
    {
        std::string bytes;
        Put(bytes, value, size);
        out.replace(at, static_cast<std::size_t>(size), bytes);
    }

    // Leaves the first directory's offset at 0. A file to which no directory is added keeps it,
    // and so has no images.
    std::string Header() const
    {
        std::string out = m_bigEndian ? "MM" : "II";
        if (m_big)
        {
            Put(out, 43, 2);
            Put(out, 8, 2);
            Put(out, 0, 2);
            Put(out, 0, 8); // first directory, set later
        }
        else
        {
            Put(out, 42, 2);
            Put(out, 0, 4);
        }
        return out;
    }
    std::size_t FirstOffsetAt() const { return m_big ? 8 : 4; }
    int OffsetSize() const { return m_big ? 8 : 4; }

    // One directory entry. The number of values is not kept, because Directory writes it as 1.
    struct Tag
    {
        std::uint16_t tag;
        std::uint16_t type;
        std::uint64_t value; // inline value or offset
    };

    // Writes a directory at the end of `out`; returns where its next offset lies.
    std::size_t Directory(std::string& out, const std::vector<Tag>& tags) const
    {
        // Directories begin at even offsets. The padding moves the start, so callers that need it
        // work out the same size + size % 2 before the call.
        if (out.size() % 2 != 0)
            out += '\0';
        Put(out, tags.size(), m_big ? 8 : 2);
        for (const Tag& tag : tags)
        {
            Put(out, tag.tag, 2);
            Put(out, tag.type, 2);
            Put(out, 1, m_big ? 8 : 4);
            // SHORT (3) takes two bytes. RATIONAL (5) takes eight and fits inline only in BigTIFF;
            // in classic TIFF the four bytes are an offset to it.
            const int size = tag.type == 3 ? 2 : (tag.type == 5 && m_big) ? 8 : 4;
            std::string value;
            Put(value, tag.value, size);
            // Values sit at the left of their field in both byte orders, so the zeros go behind. A
            // SHORT of 2 in a big-endian classic file is 00 02 00 00.
            value.resize(m_big ? 8 : 4, '\0');
            out += value;
        }
        // The zero written here ends the chain until PutAt puts the next directory's offset over
        // it.
        const std::size_t next = out.size();
        Put(out, 0, OffsetSize());
        return next;
    }

private:
    bool m_bigEndian;
    bool m_big;
};
} // namespace

// `link` is the place of the offset still to be filled: first the one in the header, then that of
// the directory last written.
std::string MakeTiff(const std::vector<TiffImage>& images, bool bigEndian, bool bigTiff)
{
    const TiffWriter writer(bigEndian, bigTiff);
    std::string out = writer.Header();
    std::size_t link = writer.FirstOffsetAt();
    for (const TiffImage& image : images)
    {
        // The resolution's rational first (classic TIFF holds it apart).
        std::uint64_t rational = 0;
        if (image.resolution != 0)
        {
            if (bigTiff)
            {
                // BigTIFF keeps the fraction inside the entry. Its two halves are laid out as
                // bytes and packed into one number that Put later turns back into the same bytes.
                // For 300 in little-endian order they are 2C 01 00 00 01 00 00 00, packed as
                // 0x000000010000012C.
                std::string value;
                writer.Put(value, image.resolution, 4);
                writer.Put(value, 1, 4);
                // Read back as the eight inline bytes of the entry.
                std::uint64_t packed = 0;
                for (int i = 7; i >= 0; --i)
                    packed = (packed << 8) |
                             static_cast<unsigned char>(value[static_cast<std::size_t>(i)]);
                // In this order Put writes the highest byte first, so the bytes are packed from
                // the front: 300 over 1 becomes 0x0000012C00000001.
                if (bigEndian)
                {
                    packed = 0;
                    for (int i = 0; i < 8; ++i)
                        packed = (packed << 8) |
                                 static_cast<unsigned char>(value[static_cast<std::size_t>(i)]);
                }
                rational = packed;
            }
            else
            {
                if (out.size() % 2 != 0)
                    out += '\0';
                rational = out.size();
                writer.Put(out, image.resolution, 4);
                writer.Put(out, 1, 4);
            }
        }
        // SubIFDs: directories of their own, reached only through the tag.
        std::uint64_t sub = 0;
        // Their next offsets stay 0 and `link` is not touched, so they do not join the main chain.
        // The offset of the first one goes into tag 330.
        for (int i = 0; i < image.subImages; ++i)
        {
            const std::uint64_t at = out.size() + (out.size() % 2);
            writer.Directory(out, {{256, 4, 10}, {257, 4, 10}});
            if (i == 0)
                sub = at;
        }
        std::vector<TiffWriter::Tag> tags;
        // TIFF wants the entries in ascending order of tag, and Directory does not sort, so a new
        // tag has to be added at its place.
        if (image.newSubfileType != 0)
            tags.push_back({254, 4, image.newSubfileType});
        tags.push_back({256, 4, image.width});
        tags.push_back({257, 4, image.height});
        if (image.resolution != 0)
        {
            tags.push_back({282, 5, rational});
            tags.push_back({283, 5, rational});
            tags.push_back({296, 3, image.unit});
        }
        if (image.subImages > 0)
            tags.push_back({330, 4, sub});
        // Taken only now, since the fraction and the sub-directories above have already made `out`
        // longer.
        const std::uint64_t at = out.size() + (out.size() % 2);
        const std::size_t next = writer.Directory(out, tags);
        writer.PutAt(out, link, at, writer.OffsetSize());
        link = next;
    }
    return out;
}

// `back` is the index, from 0, of the directory that the last one leads to, and must be below
// `images`. With three images and back 1 the directories lie at 8, 38 and 68, and the last next
// offset is set to 38: 0, 1, 2, 1, 2 without end.
std::string TiffLoop(int images, int back)
{
    const TiffWriter writer(false, false);
    std::string out = writer.Header();
    std::size_t link = writer.FirstOffsetAt();
    std::vector<std::uint64_t> offsets;
    for (int i = 0; i < images; ++i)
    {
        const std::uint64_t at = out.size() + (out.size() % 2);
        offsets.push_back(at);
        const std::size_t next = writer.Directory(out, {{256, 4, 10}, {257, 4, 10}});
        writer.PutAt(out, link, at, 4);
        link = next;
    }
    writer.PutAt(out, link, offsets[static_cast<std::size_t>(back)], 4);
    return out;
}

// A chain of the smallest directories, with the width as their only tag.
std::string TiffChain(std::uint32_t directories)
{
    const TiffWriter writer(false, false);
    std::string out = writer.Header();
    // 18 bytes each: 2 for the count, 12 for the entry and 4 for the next offset. Three
    // directories make a file of 8 + 54 = 62 bytes.
    out.reserve(out.size() + std::size_t{directories} * 18);
    std::size_t link = writer.FirstOffsetAt();
    for (std::uint32_t i = 0; i < directories; ++i)
    {
        // No padding to allow for: the header's 8 bytes and each 18 after them keep the length
        // even.
        const std::uint64_t at = out.size();
        const std::size_t next = writer.Directory(out, {{256, 4, 10}});
        writer.PutAt(out, link, at, 4);
        link = next;
    }
    return out;
}
} // namespace formatfiles
