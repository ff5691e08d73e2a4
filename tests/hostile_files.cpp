#include "tests/hostile_files.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <stdexcept>

#include <zlib.h>

namespace hostile
{
namespace
{
// Fixes two numbers for the files built on it: the catalogue is object 1, and the root of the page
// tree has to be object 2.
const std::string kCatalog = "<< /Type /Catalog /Pages 2 0 R >>";

std::string Offset10(std::size_t offset)
{
    // An entry is 20 bytes, 10 + 1 + 5 + 1 + 1 + 1 + 1, and the terminator makes 21. Readers find
    // an entry by multiplying, so the width may not vary; an offset has to fit ten digits.
    char entry[21];
    std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
    return entry;
}

// Deflates what `next` hands out, piece by piece, until it returns false.
template <typename Next> std::string DeflatePieces(Next next)
{
    // Zeroing leaves the allocator pointers null, which makes zlib use its own; deflateInit reads
    // them, so they have to be set before the call.
    z_stream z{};
    if (deflateInit(&z, Z_BEST_COMPRESSION) != Z_OK)
        throw std::runtime_error("deflateInit");
    std::string out;
    std::string piece;
    unsigned char buffer[1 << 16];
    bool more = true;
    while (more)
    {
        // `next` fills an empty piece and says whether another follows, so the last piece may
        // carry data along with its false. The piece has to stay untouched until the inner loop
        // ends, because next_in points into it, and its size has to fit zlib's 32-bit uInt.
        piece.clear();
        more = next(piece);
        z.next_in = reinterpret_cast<Bytef*>(piece.data());
        z.avail_in = static_cast<uInt>(piece.size());
        const int flush = more ? Z_NO_FLUSH : Z_FINISH;
        // A full output buffer means deflate may have more to give, so it is called again with the
        // same flush. Room left over means the input is used up and, with Z_FINISH, that the
        // stream is complete.
        do
        {
            z.next_out = buffer;
            z.avail_out = sizeof buffer;
            deflate(&z, flush);
            out.append(reinterpret_cast<char*>(buffer), sizeof buffer - z.avail_out);
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    return out;
}

// One page, with its objects' offsets, ready for a cross-reference section.
struct Body
{
    std::string bytes;
    std::vector<std::size_t> offsets;

    void Add(const std::string& object)
    {
        // The offset is stored before the object is written, and the new length of `offsets` is
        // then its number: the first object becomes 1, the second 2.
        offsets.push_back(bytes.size());
        bytes += std::to_string(offsets.size()) + " 0 obj\n" + object + "\nendobj\n";
    }
};

// Gives objects 1 to 3 (catalogue, root, page) and no cross-reference, which the caller appends.
// Object 1 starts at byte 9, after the header line, and object 2 at 58.
Body OnePage()
{
    Body body;
    body.bytes = "%PDF-1.5\n";
    body.Add(kCatalog);
    body.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    body.Add(Page(2));
    return body;
}

// Ends `body` with a cross-reference stream (object 4) of the given
// dictionary entries and data.
std::string WithXrefStream(Body body, const std::string& dictionary, const std::string& data)
{
    // startxref has to lead to the header of object 4 itself, so its offset is taken before it is
    // appended. `body` is a copy: the caller's own stays as it was.
    const std::size_t xref = body.bytes.size();
    body.bytes += "4 0 obj\n<< /Type /XRef /Root 1 0 R " + dictionary + " /Length " +
                  std::to_string(data.size()) + " >>\nstream\n" + data +
                  "\nendstream\nendobj\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return body.bytes;
}

std::string U16(std::uint16_t value)
{
    // Low byte first. The braces make a string of exactly two characters, so a zero byte is kept
    // rather than ending the string.
    return {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
}

std::string U32(std::uint32_t value)
{
    return U16(static_cast<std::uint16_t>(value)) + U16(static_cast<std::uint16_t>(value >> 16));
}

std::string Record(std::uint16_t versionInstance, std::uint16_t type, const std::string& body,
                   std::uint32_t length)
{
    // The low four bits of `versionInstance` are the version and the upper twelve the instance, so
    // 0xF marks a container of instance 0. The length comes apart from the body, so the header can
    // state one the body does not have.
    return U16(versionInstance) + U16(type) + U32(length) + body;
}

std::string Record(std::uint16_t versionInstance, std::uint16_t type, const std::string& body)
{
    return Record(versionInstance, type, body, static_cast<std::uint32_t>(body.size()));
}

constexpr std::uint16_t kRtDocument = 0x03E8;
constexpr std::uint16_t kRtDocumentAtom = 0x03E9;
constexpr std::uint16_t kRtSlidePersistAtom = 0x03F3;
constexpr std::uint16_t kRtSlideListWithText = 0x0FF0;
constexpr std::uint16_t kRtUserEditAtom = 0x0FF5;
constexpr std::uint16_t kRtCurrentUserAtom = 0x0FF6;
constexpr std::uint16_t kRtPersistDirectoryAtom = 0x1772;

std::string DocumentWithSlides(int slides)
{
    // Each slide takes 28 bytes, an 8-byte header and five 32-bit fields, with persist ids from 10
    // and slide ids from 256. Two slides give a list of 64 bytes with its header and, with the
    // 48-byte atom before it, a container of 120.
    std::string list;
    for (int i = 0; i < slides; ++i)
        list += Record(0, kRtSlidePersistAtom,
                       U32(static_cast<std::uint32_t>(10 + i)) + U32(0) + U32(1) +
                           U32(static_cast<std::uint32_t>(256 + i)) + U32(0));
    return Record(0xF, kRtDocument,
                  Record(1, kRtDocumentAtom, std::string(40, '\0')) +
                      Record(0xF, kRtSlideListWithText, list));
}

std::string UserEdit(std::uint32_t lastEdit, std::uint32_t directory)
{
    // Counted from the record's start, the previous edit's offset lands at byte 16, the
    // directory's at 20 and the document's persist id, fixed at 1, at 24. Directories built for
    // these edits therefore have to map id 1 to the document. The string with a leading zero byte
    // needs its explicit length.
    return Record(0, kRtUserEditAtom,
                  U32(256) + U16(0) + std::string("\x00\x03", 2) + U32(lastEdit) + U32(directory) +
                      U32(1) + U32(20) + U16(1) + U16(0));
}

std::string CurrentUser(std::uint32_t editOffset)
{
    // The edit's offset lands at byte 16 of the record, where a reader starts its way into the
    // document stream. The name's length is stored ahead of it and has to follow it when the name
    // changes.
    const std::string name = "hostile";
    return Record(0, kRtCurrentUserAtom,
                  U32(0x14) + U32(0xE391C05F) + U32(editOffset) +
                      U16(static_cast<std::uint16_t>(name.size())) + U16(0x03F4) +
                      std::string("\x03\x00\x00\x00", 4) + name + U32(8));
}

// Appends edits, oldest first, naming the directories `directory(i)`; the
// newest becomes the current edit.
template <typename Directory> void AppendEdits(PptStreams& s, int edits, Directory directory)
{
    // Zero as the previous edit ends the chain, so the stream must already hold something: an edit
    // at offset 0 could not be told from the end. Each edit links to the one written just before
    // it.
    std::uint32_t last = 0;
    for (int i = 0; i < edits; ++i)
    {
        const auto at = static_cast<std::uint32_t>(s.document.size());
        s.document += UserEdit(last, directory(i));
        last = at;
    }
    s.currentUser = CurrentUser(last);
}
} // namespace

std::string MakePdf(const std::vector<std::string>& objects)
{
    // objects[i] becomes object i + 1, and the trailer names object 1 as the root, so the
    // catalogue has to come first. References inside the objects are written by the caller and not
    // checked.
    std::string pdf = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i)
    {
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = pdf.size();
    // The table also lists object 0, the head of the free list, hence one more than the number of
    // objects both here and in /Size.
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t offset : offsets)
        pdf += Offset10(offset);
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) +
           " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

std::string Page(int parent)
{
    // Gives the bare dictionary without an object number, so it fits a numbered object and an
    // object stream alike.
    return "<< /Type /Page /Parent " + std::to_string(parent) + " 0 R /MediaBox [0 0 9 9] >>";
}

std::string DeflatedZeros(std::uint64_t zeros)
{
    // One 1 MiB block serves again and again: 2.5 MiB of zeros go out as two whole blocks and a
    // half. Zero bytes asked for still give one empty piece, and so a valid empty stream.
    const std::string block(1 << 20, '\0');
    return DeflatePieces(
        [&](std::string& piece)
        {
            const std::uint64_t n = std::min<std::uint64_t>(zeros, block.size());
            piece.assign(block, 0, static_cast<std::size_t>(n));
            zeros -= n;
            return zeros > 0;
        });
}

std::string Deflate(const std::string& bytes)
{
    // The first call hands over everything and returns false, so DeflatePieces makes a single
    // round; the bytes have to fit one piece.
    bool given = false;
    return DeflatePieces(
        [&](std::string& piece)
        {
            if (!given)
                piece = bytes;
            given = true;
            return false;
        });
}

std::string PdfHugeCountWithoutPages()
{
    // Both counts are 2^32 - 1, the largest 32-bit value, and parent and child agree on it, yet
    // the child's empty /Kids leaves no page at all.
    return MakePdf({kCatalog, "<< /Type /Pages /Kids [3 0 R] /Count 4294967295 >>",
                    "<< /Type /Pages /Parent 2 0 R /Kids [] /Count 4294967295 >>"});
}

std::string PdfChildClaimsSeven()
{
    // Root and child both claim seven, so comparing the two levels shows nothing; following /Kids
    // down to object 4 finds one page.
    return MakePdf({kCatalog, "<< /Type /Pages /Kids [3 0 R] /Count 7 >>",
                    "<< /Type /Pages /Parent 2 0 R /Kids [4 0 R] /Count 7 >>", Page(3)});
}

std::string PdfForgedCountUnreadable()
{
    // With no catalogue, cross-reference or trailer, the page tree can be found only by scanning
    // the bytes, and the scan meets a large count beside a single page object.
    return "%PDF-1.4\n2 0 obj\n<< /Type /Pages /Kids [3 0 R] /Count 213804087 >>\nendobj\n"
           "3 0 obj\n" +
           Page(2) + "\nendobj\n%%EOF\n";
}

std::string PdfSelfKid()
{
    // The root is its own kid, so a walk down the tree comes back to object 2 without end unless
    // it remembers where it has been or limits its depth.
    return MakePdf({kCatalog, "<< /Type /Pages /Kids [2 0 R] /Count 1 >>"});
}

std::string PdfDeepKids(int depth)
{
    // A depth of 2 gives "[[3 0 R]]". The nesting is in the array syntax, not in the page tree, so
    // it is the parsing of the value that goes deep.
    return MakePdf({kCatalog,
                    "<< /Type /Pages /Kids " + std::string(depth, '[') + "3 0 R" +
                        std::string(depth, ']') + " /Count 1 >>",
                    Page(2)});
}

std::string PdfOnePageListedOften(int times)
{
    // The root carries no /Count, so the number has to come from its kids, which are `times`
    // references to the same page object.
    std::string kids;
    for (int i = 0; i < times; ++i)
        kids += "3 0 R ";
    return MakePdf({kCatalog, "<< /Type /Pages /Kids [" + kids + "] >>", Page(2)});
}

namespace
{
std::string ThreePagesUnder(const std::string& root)
{
    // Pages are objects 3, 4 and 5 whatever the root lists, so a count read from the root and one
    // of the page objects can differ, and a test can tell which was used.
    return MakePdf({kCatalog, root, Page(2), Page(2), Page(2)});
}

// One page under a root of /Count 1000000, then `extra`, in a file nothing
// leads into: no cross-reference table, no trailer.
std::string ForgedCountWith(const std::string& extra)
{
    // `extra` stands between the last object and the end mark, so it has to bring its own line
    // end.
    return "%PDF-1.5\n2 0 obj\n<< /Type /Pages /Kids [3 0 R] /Count 1000000 >>\nendobj\n"
           "3 0 obj\n" +
           Page(2) + "\nendobj\n" + extra + "%%EOF\n";
}

std::string Repeat(const std::string& piece, int times)
{
    std::string out;
    // `times` must not be negative: the cast would turn it into a huge size for the reservation.
    out.reserve(piece.size() * static_cast<std::size_t>(times));
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

// The honest entries of OnePage() and its cross-reference stream (object 4)
// in rows of /W [1 2 1].
std::string OnePageEntries(const Body& body)
{
    // A row is the type, the offset in two bytes with the high one first, and the generation:
    // object 2 at byte 58 gives 01 00 3A 00. Object 0 is four zeros, a free entry. The last row
    // takes the body's length as the place of object 4, so this has to run before that object is
    // appended, and offsets have to stay below 65536.
    std::string entries = std::string("\x00\x00\x00\x00", 4);
    for (std::size_t offset : body.offsets)
        entries += std::string("\x01", 1) + static_cast<char>(offset >> 8) +
                   static_cast<char>(offset & 0xFF) + '\0';
    entries += std::string("\x01", 1) + static_cast<char>(body.bytes.size() >> 8) +
               static_cast<char>(body.bytes.size() & 0xFF) + '\0';
    return entries;
}
} // namespace

std::string PdfRootTypeEscaped()
{
    // The escape #00 puts a zero byte inside the key, so neither its raw nor its decoded form is
    // /Type. The root claims one page while three page objects exist.
    return ThreePagesUnder("<< /Ty#00pe /Pages /Kids [3 0 R] /Count 1 >>");
}

std::string PdfRootKidsNotArray(const std::string& kids)
{
    // `kids` is pasted in as the value without brackets, so the caller decides what kind of object
    // stands where an array belongs.
    return ThreePagesUnder("<< /Type /Pages /Kids " + kids + " /Count 1 >>");
}

std::string PdfNegativeGenerationKid()
{
    // The middle reference has generation -1, while object 4 itself is written with generation 0;
    // the kids on both sides of it are ordinary.
    return ThreePagesUnder("<< /Type /Pages /Kids [3 0 R 4 -1 R 5 0 R] /Count 3 >>");
}

std::string PdfObjStmInComment()
{
    // The leading percent sign makes the whole line a comment, so a plain search for /ObjStm finds
    // a count of 2^32 - 1 that belongs to no object.
    return ForgedCountWith("% << /ObjStm /N 4294967295 >>\n");
}

std::string PdfEmptyObjStm()
{
    // The stream claims a million objects but has no data, so its /N says nothing about how many
    // there are to read.
    return ForgedCountWith("4 0 obj\n<< /Type /ObjStm /N 1000000 /First 0 /Length 0 "
                           ">>\nstream\n\nendstream\nendobj\n");
}

std::string PdfSharedKidsArrays(int depth, int width)
{
    // Object 3 + level holds the kids of level `level`: `width` direct
    // nodes that all share the array of the level below.
    std::vector<std::string> objects{kCatalog, "<< /Type /Pages /Kids 3 0 R /Count 1 >>"};
    // The file grows with depth times width, the number of paths with width to the power of depth.
    // Depth 3 and width 10 write 30 nodes, but following every path meets 10 + 100 + 1000. There
    // is no page at the bottom, though the root claims one.
    for (int level = 0; level < depth; ++level)
    {
        // Level `level` is object 3 + level, so the array below it is object 4 + level. The
        // deepest level gets an empty array instead, since no object follows it.
        const std::string node =
            level + 1 < depth ? "<< /Type /Pages /Kids " + std::to_string(4 + level) + " 0 R >> "
                              : "<< /Type /Pages /Kids [] >> ";
        objects.push_back("[" + Repeat(node, width) + "]");
    }
    return MakePdf(objects);
}

std::string PdfWideNodeListedOften(int keys, int times)
{
    // Object 3 is a node padded with `keys` entries, /K0, /K1 and so on, and listed `times` times.
    // The file grows with the sum of the two, but reading the node anew at each listing costs
    // their product.
    std::string node = "<< /Type /Pages /Kids [4 0 R] /Count 1";
    for (int i = 0; i < keys; ++i)
        node += " /K" + std::to_string(i) + " 0";
    node += " >>";
    return MakePdf({kCatalog,
                    "<< /Type /Pages /Kids [" + Repeat("3 0 R ", times) + "] /Count " +
                        std::to_string(times) + " >>",
                    node, Page(3)});
}

std::string PdfArrayKidListedOften(int items, int times)
{
    // Object 3 is a bare array, not a page or a node, and the root lists it `times` times.
    // Resolving it each time gives items times `times` references to the one page, object 4.
    return MakePdf({kCatalog,
                    "<< /Type /Pages /Kids [" + Repeat("3 0 R ", times) + "] /Count " +
                        std::to_string(times) + " >>",
                    "[" + Repeat("4 0 R ", items) + "]", Page(2)});
}

std::string PdfObjectHeaderLines(std::size_t bytes)
{
    const std::string line = "7 0 obj\n";
    std::string pdf = "%PDF-1.4\n1 0 obj\n" + kCatalog +
                      "\nendobj\n2 0 obj\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n"
                      "3 0 obj\n" +
                      Page(2) + "\nendobj\n";
    pdf.reserve(pdf.size() + bytes + 16);
    // Only whole lines are added, so 20 bytes asked for give two lines of 8. Each looks like the
    // start of object 7, but no body or endobj follows.
    for (std::size_t i = 0; i + line.size() <= bytes; i += line.size())
        pdf += line;
    return pdf + "%%EOF\n";
}

std::string PdfPredictorChain(int filters)
{
    const Body body = OnePage();
    // With this predictor a row is one tag byte and its columns, here 1048576 bytes, although the
    // data inflates to just the 20 bytes of entries. The data is deflated once however many
    // filters are named.
    const std::string parms = "<< /Predictor 12 /Columns 1048575 >> ";
    return WithXrefStream(body,
                          "/Size 5 /W [1 2 1] /Filter [" + Repeat("/FlateDecode ", filters) +
                              "] /DecodeParms [" + Repeat(parms, filters) + "]",
                          Deflate(OnePageEntries(body)));
}

std::string PdfLongFilterChain(int filters)
{
    const Body body = OnePage();
    // The first filter is real and the others are only named: the data was never hex-encoded.
    // `filters` has to be at least 1, since Repeat gets one less.
    return WithXrefStream(
        body, "/Size 5 /W [1 2 1] /Filter [/FlateDecode " + Repeat("/AHx ", filters - 1) + "]",
        Deflate(OnePageEntries(body)));
}

std::string PdfAscii85Bomb(std::uint64_t zs)
{
    // In ASCII base-85 a single z stands for four zero bytes, so after inflating, the data grows
    // fourfold once more: 1 MiB of z becomes 4 MiB.
    const std::string block(1 << 20, 'z');
    std::uint64_t left = zs;
    const std::string data = DeflatePieces(
        [&](std::string& piece)
        {
            const std::uint64_t n = std::min<std::uint64_t>(left, block.size());
            piece.assign(block, 0, static_cast<std::size_t>(n));
            left -= n;
            // The end mark goes with the last piece, the call that brings `left` to 0; with `zs`
            // at 0 it is the whole data.
            if (left == 0)
                piece += "~>";
            return left > 0;
        });
    return WithXrefStream(OnePage(), "/Size 5 /W [1 2 1] /Filter [/FlateDecode /A85]", data);
}

std::string PdfUnfilteredObjectStream(std::size_t bytes)
{
    // Objects 2 and 3 in object stream 5; the catalogue and the streams in
    // the file.
    const std::string root = "<< /Type /Pages /Kids [3 0 R] /Count 1 >> ";
    const std::string objects = root + Page(2) + " ";
    // Pairs of object number and offset, the offsets counted from /First. The root text is 42
    // bytes with its space, so the header reads "2 0 3 42 ", /First is 9 and the page starts at
    // byte 51 of the data.
    const std::string header = "2 0 3 " + std::to_string(root.size()) + " ";
    std::string data = header + objects;
    // Trailing spaces bring the data to `bytes` without moving either object; a smaller request
    // leaves it at its natural size.
    if (data.size() < bytes)
        data.append(bytes - data.size(), ' ');
    std::string pdf = "%PDF-1.5\n";
    const std::size_t catalog = pdf.size();
    pdf += "1 0 obj\n" + kCatalog + "\nendobj\n";
    const std::size_t stream = pdf.size();
    pdf += "5 0 obj\n<< /Type /ObjStm /N 2 /First " + std::to_string(header.size()) + " /Length " +
           std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream\nendobj\n";
    // Object 4 describes itself in its own rows, so its offset has to be known before they are
    // built.
    const std::size_t xref = pdf.size();
    auto row = [](int type, std::uint64_t second, int third)
    {
        // Seven bytes a row, high byte first, to match /W [1 4 2]. Type 1 gives a file offset,
        // type 2 the number of the object stream and the index within it: objects 2 and 3 are
        // index 0 and 1 of stream 5.
        std::string r(1, static_cast<char>(type));
        for (int shift = 24; shift >= 0; shift -= 8)
            r += static_cast<char>((second >> shift) & 0xFF);
        return r + static_cast<char>(third >> 8) + static_cast<char>(third & 0xFF);
    };
    const std::string entries = row(0, 0, 0xFFFF) + row(1, catalog, 0) + row(2, 5, 0) +
                                row(2, 5, 1) + row(1, xref, 0) + row(1, stream, 0);
    pdf += "4 0 obj\n<< /Type /XRef /Root 1 0 R /Size 6 /W [1 4 2] /Length " +
           std::to_string(entries.size()) + " >>\nstream\n" + entries +
           "\nendstream\nendobj\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

std::string PdfWithoutHeader()
{
    // The header is blanked out rather than cut, so that the offsets hold.
    std::string pdf = MakePdf({kCatalog, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", Page(2)});
    std::fill(pdf.begin(), pdf.begin() + static_cast<std::ptrdiff_t>(pdf.find('\n')), ' ');
    return pdf;
}

std::string PdfLateHeader(std::size_t junk)
{
    // The table's offsets are counted from the header, not from the start of the file. With 100
    // bytes of junk, object 1 is listed at 9 but stands at 109.
    return std::string(junk, ' ') +
           MakePdf({kCatalog, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", Page(2)});
}

std::string PdfXrefStreamBomb(std::uint64_t inflated, int layers)
{
    Body body = OnePage();
    // The honest entries for objects 0 to 4, then zeros to `inflated`.
    std::string entries = std::string("\x00\x00\x00\x00", 4);
    for (std::size_t offset : body.offsets)
        entries += std::string("\x01", 1) + static_cast<char>(offset >> 8) +
                   static_cast<char>(offset & 0xFF) + '\0';
    entries += std::string("\x01", 1) + static_cast<char>(body.bytes.size() >> 8) +
               static_cast<char>(body.bytes.size() & 0xFF) + '\0';
    // The entries take 20 bytes, so 1000 asked for leaves 980 zeros. A smaller request is clamped,
    // as the unsigned subtraction would wrap around.
    std::uint64_t zeros = inflated > entries.size() ? inflated - entries.size() : 0;
    const std::string block(1 << 20, '\0');
    bool first = true;
    std::string data = DeflatePieces(
        [&](std::string& piece)
        {
            if (first)
            {
                piece = entries;
                first = false;
                return zeros > 0;
            }
            const std::uint64_t n = std::min<std::uint64_t>(zeros, block.size());
            piece.assign(block, 0, static_cast<std::size_t>(n));
            zeros -= n;
            return zeros > 0;
        });
    std::string filters = "/FlateDecode";
    for (int i = 1; i < layers; ++i)
    {
        // Each further layer compresses the previous result whole and adds one filter name, so the
        // names and the real layers stay equal. A count below 1 still gives one layer.
        data = Deflate(data);
        filters += " /FlateDecode";
    }
    return WithXrefStream(body, "/Size 5 /W [1 2 1] /Filter [" + filters + "]", data);
}

std::string PdfXrefEntryBomb(std::uint32_t entries)
{
    // With /W [1 0 0] an entry is a single byte, the type, and the other fields take their default
    // of 0. Each byte of inflated data thus becomes one entry in use at offset 0.
    const std::string ones(1 << 20, '\x01');
    std::uint64_t left = entries;
    const std::string data = DeflatePieces(
        [&](std::string& piece)
        {
            const std::uint64_t n = std::min<std::uint64_t>(left, ones.size());
            piece.assign(ones, 0, static_cast<std::size_t>(n));
            left -= n;
            return left > 0;
        });
    return WithXrefStream(
        OnePage(), "/Size " + std::to_string(entries) + " /W [1 0 0] /Filter /FlateDecode", data);
}

namespace
{
// OnePage() followed by object 4, a cross-reference stream of `entries` rows
// of /W [1 1 0]; `at` receives its offset.
Body WithOldSection(std::uint32_t entries, std::size_t& at)
{
    Body body = OnePage();
    // A row is type 1 and offset 0, so these entries lead to no object; a newer section has to
    // supply the real offsets.
    const std::string rows = std::string("\x01\x00", 2);
    std::uint64_t left = entries;
    std::string block;
    for (int i = 0; i < 1 << 19; ++i)
        block += rows;
    const std::string data = DeflatePieces(
        [&](std::string& piece)
        {
            // `n` counts rows of two bytes, hence the halved block size here and the doubled
            // length in the assignment.
            const std::uint64_t n = std::min<std::uint64_t>(left, block.size() / 2);
            piece.assign(block, 0, static_cast<std::size_t>(n * 2));
            left -= n;
            return left > 0;
        });
    at = body.bytes.size();
    // /Size is at least 5, so that objects 1 to 4 are within it even when fewer rows are asked
    // for. No startxref is written: the caller places the newer sections behind this one.
    body.bytes += "4 0 obj\n<< /Type /XRef /Root 1 0 R /Size " +
                  std::to_string(std::max<std::uint32_t>(entries, 5)) +
                  " /W [1 1 0] /Filter /FlateDecode /Length " + std::to_string(data.size()) +
                  " >>\nstream\n" + data + "\nendstream\nendobj\n";
    return body;
}
} // namespace

std::string PdfXrefChainInFront(int sections, std::uint32_t entries)
{
    std::size_t previous = 0;
    Body body = WithOldSection(entries, previous);
    const std::string size = " /Size " + std::to_string(std::max<std::uint32_t>(entries, 5));
    // Objects 1 to 3, in use at their offsets (two bytes each).
    std::string ours;
    for (std::size_t offset : body.offsets)
        ours += std::string("\x01", 1) + static_cast<char>(offset >> 8) +
                static_cast<char>(offset & 0xFF);
    for (int i = 0; i < sections; ++i)
    {
        // Each section repeats just objects 1 to 3 and points back at the one before, so the
        // newest already gives all that one page needs, while the large old section lies at the
        // far end of the chain. With no sections, startxref leads straight to the old one.
        const std::size_t at = body.bytes.size();
        body.bytes += std::to_string(5 + i) + " 0 obj\n<< /Type /XRef /Root 1 0 R" + size +
                      " /Index [1 3] /W [1 2 0] /Prev " + std::to_string(previous) + " /Length " +
                      std::to_string(ours.size()) + " >>\nstream\n" + ours +
                      "\nendstream\nendobj\n";
        previous = at;
    }
    body.bytes += "startxref\n" + std::to_string(previous) + "\n%%EOF\n";
    return body.bytes;
}

std::string PdfTableInFrontOfXrefStream(std::uint32_t entries, bool hybrid)
{
    std::size_t old = 0;
    Body body = WithOldSection(entries, old);
    const std::size_t at = body.bytes.size();
    body.bytes += "xref\n1 3\n";
    for (std::size_t offset : body.offsets)
        body.bytes += Offset10(offset);
    // The table lists objects 1 to 3 at their true places either way. `hybrid` only changes how
    // the old section hangs on it: as the stream that belongs to this table, or as the previous
    // section.
    body.bytes += "trailer\n<< /Size 5 /Root 1 0 R " +
                  std::string(hybrid ? "/XRefStm " : "/Prev ") + std::to_string(old) +
                  " >>\nstartxref\n" + std::to_string(at) + "\n%%EOF\n";
    return body.bytes;
}

std::string PdfLongTableChain(int sections)
{
    Body body = OnePage();
    std::string entries;
    for (std::size_t offset : body.offsets)
        entries += Offset10(offset);
    std::size_t previous = 0;
    for (int i = 0; i < sections; ++i)
    {
        const std::size_t at = body.bytes.size();
        // The objects never move, so one text of entries serves all the tables. The first has no
        // /Prev, which ends the chain; startxref names the last, so a reader follows all
        // `sections` of them.
        body.bytes += "xref\n1 3\n" + entries + "trailer\n<< /Size 4 /Root 1 0 R" +
                      (i > 0 ? " /Prev " + std::to_string(previous) : std::string()) + " >>\n";
        previous = at;
    }
    body.bytes += "startxref\n" + std::to_string(previous) + "\n%%EOF\n";
    return body.bytes;
}

std::string PdfOldTableOffByOne(bool catalogUpdated)
{
    Body body = OnePage();
    const std::size_t old = body.bytes.size();
    // The rows start with that of object 0 but the heading says they start at 1, so each is read
    // one number too high: object 1 gets the free row, 2 the catalogue's offset, 3 the root's and
    // 4 the page's.
    body.bytes += "xref\n1 4\n0000000000 65535 f \n";
    for (std::size_t offset : body.offsets)
        body.bytes += Offset10(offset);
    body.bytes +=
        "trailer\n<< /Size 4 /Root 1 0 R >>\nstartxref\n" + std::to_string(old) + "\n%%EOF\n";
    const auto add = [&body](int number, const std::string& object)
    {
        const std::size_t at = body.bytes.size();
        body.bytes += std::to_string(number) + " 0 obj\n" + object + "\nendobj\n";
        return at;
    };
    // The update appends new copies and takes their offsets in file order. Object 3 is not among
    // them, so its place still comes from the shifted old table.
    const std::size_t catalog = catalogUpdated ? add(1, kCatalog) : 0;
    const std::size_t root = add(2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>");
    const std::size_t page = add(4, Page(2));
    const std::size_t xref = body.bytes.size();
    // With the catalogue the update covers objects 0 to 2 in one run. Without it object 1 is left
    // out, which needs a second heading for object 2 and leaves the catalogue to the old table's
    // free row.
    body.bytes += catalogUpdated ? "xref\n0 3\n0000000000 65535 f \n" + Offset10(catalog)
                                 : "xref\n0 1\n0000000000 65535 f \n2 1\n";
    body.bytes += Offset10(root) + "4 1\n" + Offset10(page) +
                  "trailer\n<< /Size 5 /Root 1 0 R /Prev " + std::to_string(old) +
                  " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return body.bytes;
}

PptStreams PptSharedDirectoryChain(int edits, int entries, int slides)
{
    PptStreams s;
    s.document = DocumentWithSlides(slides);
    std::string body = U32(1u | 1u << 20) + U32(0); // persist id 1: the document at 0
    for (int id = 2; id < entries + 2;)
    {
        // An entry packs a count into the upper 12 bits and the first id into the lower 20, so a
        // run holds at most 4095 offsets. 5000 entries become ids 2 to 4096 and then 905 more from
        // 4097.
        const int run = std::min(entries + 2 - id, 4095);
        body += U32(static_cast<std::uint32_t>(id) | static_cast<std::uint32_t>(run) << 20);
        for (int i = 0; i < run; ++i)
            body += U32(0);
        id += run;
    }
    const auto directory = static_cast<std::uint32_t>(s.document.size());
    s.document += Record(0, kRtPersistDirectoryAtom, body);
    // All edits name the one directory, so the file holds it once while a reader that follows the
    // chain goes through it `edits` times.
    AppendEdits(s, edits, [&](int) { return directory; });
    return s;
}

PptStreams PptOverlappingDirectories(int edits)
{
    // Block k holds directory k: its header read as an entry by the
    // directories before it is 375 offsets long (0x1772 >> 4), and its own
    // first entry (373 offsets) ends where block k + 1 starts, so every
    // directory runs cleanly from its start to the common end.
    constexpr std::size_t kBlock = 4 + 375 * 4;
    PptStreams s;
    s.document = DocumentWithSlides(2);
    const std::size_t start = s.document.size();
    const std::size_t end = start + kBlock * static_cast<std::size_t>(edits);
    for (int k = 0; k < edits; ++k)
    {
        const std::size_t at = start + kBlock * static_cast<std::size_t>(k);
        // Directories that start at id 2 cover 2 to 374, and headers read as entries start at
        // 0x20000. Id 1, the document's, is therefore found only through the oldest edit, at the
        // end of the chain.
        const std::uint32_t firstId = k + 1 == edits ? 1 : 2; // the last names the document
        // The stated length reaches to the common end, over all later blocks. Block k is thus read
        // by k + 1 directories: three edits hold three blocks, but reading each directory in full
        // goes over 3 + 2 + 1 of them.
        std::string block = U16(0) + U16(kRtPersistDirectoryAtom) +
                            U32(static_cast<std::uint32_t>(end - at - 8)) +
                            U32(firstId | 373u << 20);
        block += std::string(373 * 4, '\0');
        s.document += block;
    }
    AppendEdits(s, edits,
                [&](int i)
                {
                    // The newest edit names block 0, the oldest the last one.
                    return static_cast<std::uint32_t>(
                        start + kBlock * static_cast<std::size_t>(edits - 1 - i));
                });
    return s;
}
// Lays the sectors out as FAT, directory, mini FAT, mini stream and then the large streams. The
// order of the allocate calls and that of the final concatenation have to agree, because sector
// numbers are given out before any bytes are joined.
std::string MakeCompoundFile(const std::vector<CompoundEntry>& entries)
{
    constexpr std::uint32_t kSector = 512;
    constexpr std::uint32_t kMini = 64;
    constexpr std::uint32_t kEnd = 0xFFFFFFFE;
    constexpr std::uint32_t kFree = 0xFFFFFFFF;
    constexpr std::uint32_t kFatSector = 0xFFFFFFFD;
    const auto sectorsFor = [](std::size_t bytes, std::size_t unit)
    { return static_cast<std::uint32_t>((bytes + unit - 1) / unit); };
    const auto pad = [](std::string bytes, std::size_t unit)
    {
        bytes.resize((bytes.size() + unit - 1) / unit * unit, '\0');
        return bytes;
    };

    // The names in the format's order (shorter first, then by upper case),
    // linked through their right siblings: a tree every reader can search.
    std::vector<const CompoundEntry*> order;
    for (const CompoundEntry& entry : entries)
        order.push_back(&entry);
    const auto upper = [](std::string name)
    {
        for (char& c : name)
            c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        return name;
    };
    std::stable_sort(order.begin(), order.end(),
                     [&](const CompoundEntry* a, const CompoundEntry* b)
                     {
                         if (a->name.size() != b->name.size())
                             return a->name.size() < b->name.size();
                         return upper(a->name) < upper(b->name);
                     });

    // The short sectors first, then the sectors in the order they are laid out.
    std::string miniData;
    std::vector<std::uint32_t> miniFat;
    // Storages and empty streams keep the end mark, since neither owns a sector.
    std::vector<std::uint32_t> starts(order.size(), kEnd);
    for (std::size_t i = 0; i < order.size(); ++i)
    {
        const std::string& bytes = order[i]->bytes;
        // Streams below 4096 bytes, the cutoff the header states, live in 64-byte units inside the
        // mini stream; larger ones get sectors of their own further down.
        if (order[i]->storage || bytes.empty() || bytes.size() >= 4096)
            continue;
        starts[i] = static_cast<std::uint32_t>(miniFat.size());
        const std::uint32_t n = sectorsFor(bytes.size(), kMini);
        // Each unit names the next and the last holds the end mark: 130 bytes starting at unit 0
        // take three units, written as 1, 2, end.
        for (std::uint32_t k = 0; k < n; ++k)
            miniFat.push_back(k + 1 < n ? starts[i] + k + 1 : kEnd);
        miniData += pad(bytes, kMini);
    }
    // One more than the entries given, for the root; four entries of 128 bytes fill a sector.
    const std::uint32_t dirSectors = sectorsFor((order.size() + 1) * 128, kSector);
    const std::uint32_t miniFatSectors = sectorsFor(miniFat.size() * 4, kSector);
    const std::uint32_t miniSectors = sectorsFor(miniData.size(), kSector);
    std::uint32_t bigSectors = 0;
    for (const CompoundEntry* entry : order)
        if (!entry->storage && entry->bytes.size() >= 4096)
            bigSectors += sectorsFor(entry->bytes.size(), kSector);
    const std::uint32_t others = dirSectors + miniFatSectors + miniSectors + bigSectors;
    std::uint32_t fatSectors = 1;
    // The FAT also has to map its own sectors, so it grows until it fits itself. One sector maps
    // 128: with 127 others one is enough, with 128 others two are needed.
    while (fatSectors * (kSector / 4) < others + fatSectors)
        ++fatSectors;

    std::vector<std::uint32_t> fat(fatSectors * (kSector / 4), kFree);
    std::uint32_t next = 0;
    const auto allocate = [&](std::uint32_t count, std::uint32_t mark)
    {
        // An empty region gets the end mark as its start and uses no sector. A nonzero mark is
        // written to each sector of the region; zero asks for a chain instead.
        const std::uint32_t first = count ? next : kEnd;
        for (std::uint32_t k = 0; k < count; ++k, ++next)
            fat[next] = mark != 0 ? mark : (k + 1 < count ? next + 1 : kEnd);
        return first;
    };
    // The FAT is allocated first so that its sectors are 0, 1, 2 and so on, which is how the
    // header lists them.
    allocate(fatSectors, kFatSector);
    const std::uint32_t dirStart = allocate(dirSectors, 0);
    const std::uint32_t miniFatStart = allocate(miniFatSectors, 0);
    const std::uint32_t miniStart = allocate(miniSectors, 0);
    std::string bigData;
    for (std::size_t i = 0; i < order.size(); ++i)
    {
        if (order[i]->storage || order[i]->bytes.size() < 4096)
            continue;
        starts[i] = allocate(sectorsFor(order[i]->bytes.size(), kSector), 0);
        bigData += pad(order[i]->bytes, kSector);
    }

    std::string header = std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) +
                         std::string(16, '\0') + U16(0x3E) + U16(3) + U16(0xFFFE) + U16(9) +
                         U16(6) + std::string(6, '\0') + U32(0) + U32(fatSectors) + U32(dirStart) +
                         U32(0) + U32(4096) + U32(miniFatStart) + U32(miniFatSectors) + U32(kEnd) +
                         U32(0);
    // These 109 slots fill the header up to exactly 512 bytes. No further list of FAT sectors is
    // written, so the file has to fit in 109 * 128 = 13952 sectors, about 6.8 MiB.
    for (std::uint32_t i = 0; i < 109; ++i)
        header += U32(i < fatSectors ? i : kFree);

    const auto entry = [&](const std::string& name, std::uint8_t type, std::uint32_t right,
                           std::uint32_t child, std::uint32_t start, std::uint32_t size)
    {
        // Exactly 128 bytes per entry. The name has 64 bytes with its terminator, so at most 31
        // characters fit; the stored length counts bytes and the terminator, 22 for "Root Entry".
        // An unused entry has length 0.
        std::string raw;
        for (char c : name)
            raw += U16(static_cast<std::uint8_t>(c));
        raw.resize(64, '\0');
        raw += U16(static_cast<std::uint16_t>(type ? 2 * name.size() + 2 : 0));
        raw += static_cast<char>(type);
        raw += '\x01'; // black, for a tree whose colours nobody checks
        raw += U32(kFree) + U32(right) + U32(child) + std::string(16 + 4 + 16, '\0');
        raw += U32(start) + U32(size) + U32(0);
        return raw;
    };
    // The root owns the mini stream: its start and size are those of the short streams' data. Its
    // child is entry 1, the first in sorted order.
    std::string directory =
        entry("Root Entry", 5, kFree, order.empty() ? kFree : 1,
              miniData.empty() ? kEnd : miniStart, static_cast<std::uint32_t>(miniData.size()));
    for (std::size_t i = 0; i < order.size(); ++i)
    {
        // order[i] is directory entry i + 1, as the root is entry 0, so its right sibling is i +
        // 2. All entries hang directly under the root, and storages stay empty.
        const std::uint32_t right =
            i + 1 < order.size() ? static_cast<std::uint32_t>(i + 2) : kFree;
        directory += order[i]->storage ? entry(order[i]->name, 1, right, kFree, 0, 0)
                                       : entry(order[i]->name, 2, right, kFree, starts[i],
                                               static_cast<std::uint32_t>(order[i]->bytes.size()));
    }
    while (directory.size() % kSector != 0)
        directory += entry("", 0, kFree, kFree, 0, 0);

    std::string fatBytes;
    for (std::uint32_t value : fat)
        fatBytes += U32(value);
    std::string miniFatBytes;
    for (std::uint32_t value : miniFat)
        miniFatBytes += U32(value);
    // The rest of the sector is filled with 0xFF, which reads as free units; zeros would read as
    // links to unit 0.
    miniFatBytes.resize(miniFatSectors * kSector, '\xFF');
    return header + fatBytes + directory + miniFatBytes + pad(miniData, kSector) + bigData;
}

std::string MakeDeck(const PptStreams& s)
{
    return MakeCompoundFile(
        {{"Current User", s.currentUser, false}, {"PowerPoint Document", s.document, false}});
}
namespace
{
bool IsPdfSpace(char c)
{
    // The zero byte counts as white space in PDF, so a word next to binary zeros still stands
    // alone.
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\0';
}

bool IsPdfDelimiter(char c)
{
    return IsPdfSpace(c) || std::string("()<>[]{}/%").find(c) != std::string::npos;
}

// Replaces each `word` that stands on its own (nothing but a delimiter, or
// `before` when given, in front of it and a delimiter after it) by `with`,
// which is as long.
void ReplaceWords(std::string& pdf, const std::string& word, const std::string& with)
{
    for (std::size_t at = pdf.find(word); at != std::string::npos; at = pdf.find(word, at + 1))
    {
        const std::size_t after = at + word.size();
        // A name begins with its own slash, which sets it off from whatever is in front. For plain
        // words the test keeps "startxref" intact when "xref" is replaced.
        const bool starts = at == 0 || IsPdfDelimiter(pdf[at - 1]) || word[0] == '/';
        if (starts && (after == pdf.size() || IsPdfDelimiter(pdf[after])))
            pdf.replace(at, word.size(), with);
    }
}
} // namespace

std::string PdfLoseCrossReference(std::string pdf)
{
    // The same length keeps all offsets true. The loop below still finds startxref, because
    // ReplaceWords leaves the longer word alone.
    ReplaceWords(pdf, "xref", "xrXf");
    ReplaceWords(pdf, "/XRef", "/XRXf");
    // Each startxref offset's digits made all ones (twos where they were):
    // as long as before, and leading nowhere a section starts.
    for (std::size_t at = pdf.find("startxref"); at != std::string::npos;
         at = pdf.find("startxref", at + 1))
    {
        std::size_t digit = at + 9;
        while (digit < pdf.size() && IsPdfSpace(pdf[digit]))
            ++digit;
        const std::size_t first = digit;
        bool ones = true;
        for (; digit < pdf.size() && pdf[digit] >= '0' && pdf[digit] <= '9'; ++digit)
            ones = ones && pdf[digit] == '1';
        // 1234 becomes 1111 and 11 becomes 22, so the number always changes. Without digits the
        // range is empty and nothing is written.
        std::fill(pdf.begin() + static_cast<std::ptrdiff_t>(first),
                  pdf.begin() + static_cast<std::ptrdiff_t>(digit), ones ? '2' : '1');
    }
    return pdf;
}

std::string PdfShiftOffsets(std::string pdf, std::size_t bytes)
{
    // The inserted comment line is `bytes` long with its percent sign and line end, so `bytes` has
    // to be at least 2. What follows moves by that much while the offsets written in the file
    // stay. Without any line end, npos + 1 is 0 and the line goes in front.
    const std::size_t line = pdf.find('\n') + 1;
    return pdf.insert(line, "%" + std::string(bytes - 2, 'j') + "\n");
}

std::string PdfCutShort(const std::string& pdf, int percent)
{
    // Multiplied before dividing and rounded down: half of 1001 bytes is 500.
    return pdf.substr(0, pdf.size() * static_cast<std::size_t>(percent) / 100);
}

std::string PdfOldSectionOffByOne(std::string pdf)
{
    // The line end in the pattern keeps startxref from matching, and the first match is the table
    // nearest the front of the file. A file without a table is returned unchanged.
    const std::size_t table = pdf.find("\nxref");
    if (table == std::string::npos)
        return pdf;
    std::size_t at = table + 5;
    while (at < pdf.size() && IsPdfSpace(pdf[at]))
        ++at;
    // Turning "0 4" into "1 4" makes each row count for the next object number. One digit replaces
    // another, so no offset moves.
    if (at < pdf.size() && pdf[at] == '0')
        pdf[at] = '1';
    return pdf;
}

namespace
{
std::string ColourStream(const std::string& data, const std::string& dict = "")
{
    return "<< /Length " + std::to_string(data.size()) + " " + dict + " >>\nstream\n" + data +
           "\nendstream";
}

// A page tree of `pages` pages (objects 3 on), each with `page(i)`'s
// dictionary entries, then `objects`.
std::string ColourPages(int pages, const std::function<std::string(int)>& page,
                        const std::vector<std::string>& objects)
{
    std::vector<std::string> all = {"<< /Type /Catalog /Pages 2 0 R >>", ""};
    std::string kids;
    for (int i = 0; i < pages; ++i)
    {
        kids += std::to_string(3 + i) + " 0 R ";
        all.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 99 99] " + page(i) + " >>");
    }
    all[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>";
    all.insert(all.end(), objects.begin(), objects.end());
    return MakePdf(all);
}
} // namespace

std::string PdfColourManyOperators(int pages, int operators)
{
    std::string content;
    for (int i = 0; i < operators; ++i)
        content += "0 0 1 1 re f\n";
    const std::string stream = std::to_string(3 + pages);
    return ColourPages(pages, [&](int) { return "/Contents " + stream + " 0 R"; },
                       {ColourStream(Deflate(content), "/Filter /FlateDecode")});
}

std::string PdfColourFormFanOut(int depth, int width)
{
    // Forms from object 4 on: each draws the next `width` times; the last
    // draws itself.
    std::vector<std::string> objects = {ColourStream("/F0 Do /Self Do")};
    for (int level = 0; level < depth; ++level)
    {
        const int self = 5 + level;
        const int next = level + 1 < depth ? self + 1 : self;
        std::string draws;
        for (int i = 0; i < width; ++i)
            draws += "0.5 g /F0 Do ";
        objects.push_back(ColourStream(
            draws, "/Subtype /Form /BBox [0 0 9 9] /Resources << /XObject << /F0 " +
                       std::to_string(next) + " 0 R /Self " + std::to_string(self) + " 0 R >> >>"));
    }
    return ColourPages(
        1,
        [](int) {
            return std::string(
                "/Contents 4 0 R /Resources << /XObject << /F0 5 0 R /Self 5 0 R >> >>");
        },
        objects);
}

std::string PdfColourImageBombs(int pages, int side, std::uint64_t inflated)
{
    std::vector<std::string> objects = {ColourStream("/Im Do")};
    const std::string bomb = DeflatedZeros(inflated);
    for (int i = 0; i < pages; ++i)
        objects.push_back(ColourStream(bomb, "/Subtype /Image /Width " + std::to_string(side) +
                                                 " /Height " + std::to_string(side) +
                                                 " /ColorSpace /DeviceRGB /BitsPerComponent 8 "
                                                 "/Filter /FlateDecode"));
    const int content = 3 + pages;
    return ColourPages(
        pages,
        [&](int i)
        {
            return "/Contents " + std::to_string(content) + " 0 R /Resources << /XObject << /Im " +
                   std::to_string(content + 1 + i) + " 0 R >> >>";
        },
        objects);
}

std::string PdfColourRecursiveType3(int glyphs)
{
    std::string procs;
    for (int i = 0; i < glyphs; ++i)
        procs += "/g" + std::to_string(i) + " 6 0 R ";
    return ColourPages(
        1, [](int) { return std::string("/Contents 4 0 R /Resources << /Font << /T 5 0 R >> >>"); },
        {ColourStream("BT /T 9 Tf (a) Tj ET"),
         "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 9 9] /FontMatrix [1 0 0 1 0 0] "
         "/CharProcs << " +
             procs + ">> /Resources << /Font << /T 5 0 R >> >> >>",
         ColourStream("9 0 d0 BT /T 9 Tf (ab) Tj ET")});
}
} // namespace hostile
