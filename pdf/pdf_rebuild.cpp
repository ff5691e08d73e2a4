// A cross-reference section rebuilt from the objects of a damaged PDF.
#include "pdf/pdf_rebuild.h"

#include "pdf/pdf_decode_bound.h"
#include "pdf/pdf_quick_count.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFTokenizer.hh>
#include <qpdf/QUtil.hh>

namespace
{
// What is read at a line start to see whether an object begins there.
constexpr std::size_t kLinePeek = 64;
// What is read after "obj" to find the dictionary's /Type and /Length and
// the "stream" or "endobj" after it. A longer dictionary is passed over
// line by line.
constexpr std::size_t kObjectPeek = 4096;
constexpr std::size_t kFirstPeek = 256;
// Object numbers and generations beyond these are no one's.
constexpr long kMaxObjectNumber = 99999999;
constexpr long kMaxGeneration = 65535;
// What the object streams decoded here may take of the file's decode budget:
// qpdf decodes the same streams again, and what it needs must be left.
constexpr std::uint64_t kKeptForQpdf = std::uint64_t{16} << 20;
// The most objects listed from object streams, all streams together: each
// costs the map a few dozen bytes, and honest files hold far fewer.
constexpr long kMaxStreamObjects = 1 << 18;
// The most object streams decoded: each costs a document of its own, and
// honest files hold a few dozen at most.
constexpr int kMaxObjectStreams = 4096;

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\0';
}

bool IsDelimiter(char c)
{
    return IsSpace(c) || std::strchr("()<>[]{}/%", c) != nullptr;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Reads a run of digits at `at` (at most 9) into `value`.
bool ReadNumber(const char* begin, const char* end, const char*& at, long& value)
{
    const char* const first = at;
    value = 0;
    while (at != end && IsDigit(*at) && at - first < 9)
        value = value * 10 + (*at++ - '0');
    return at != first && (at == end || !IsDigit(*at)) && begin <= first;
}

void SkipSpaces(const char*& at, const char* end)
{
    while (at != end && IsSpace(*at))
        ++at;
}

// Whether `word` stands at `at` as a keyword of its own.
bool KeywordAt(const char* at, const char* end, const char* word)
{
    const std::size_t n = std::strlen(word);
    return static_cast<std::size_t>(end - at) >= n && std::memcmp(at, word, n) == 0 &&
           (static_cast<std::size_t>(end - at) == n || IsDelimiter(at[n]));
}

// The first place in [begin, end) where `word` stands as a keyword, or end.
const char* FindKeyword(const char* begin, const char* end, const char* word)
{
    const std::size_t n = std::strlen(word);
    for (const char* p = begin; static_cast<std::size_t>(end - p) >= n; ++p)
        if (std::memcmp(p, word, n) == 0 && (p == begin || IsDelimiter(p[-1])) &&
            KeywordAt(p, end, word))
            return p;
    return end;
}

// Whether the name `name` (with its slash) stands in [begin, end), followed
// by a delimiter.
const char* FindName(const char* begin, const char* end, const char* name)
{
    const std::size_t n = std::strlen(name);
    for (const char* p = begin; static_cast<std::size_t>(end - p) >= n; ++p)
        if (std::memcmp(p, name, n) == 0 &&
            (static_cast<std::size_t>(end - p) == n || IsDelimiter(p[n])))
            return p;
    return end;
}

// Whether the dictionary text says /Type /`type`.
bool HasType(const char* begin, const char* end, const char* type)
{
    for (const char* p = FindName(begin, end, "/Type"); p != end; p = FindName(p + 1, end, "/Type"))
    {
        const char* at = p + 5;
        SkipSpaces(at, end);
        if (FindName(at, end, type) == at)
            return true;
    }
    return false;
}

// A /Length that is a number, not a reference.
bool DirectLength(const char* begin, const char* end, long& length)
{
    const char* p = FindName(begin, end, "/Length");
    if (p == end)
        return false;
    const char* at = p + 7;
    SkipSpaces(at, end);
    if (!ReadNumber(begin, end, at, length))
        return false;
    const char* after = at;
    SkipSpaces(after, end);
    long generation = 0;
    if (ReadNumber(begin, end, after, generation))
    {
        SkipSpaces(after, end);
        if (after != end && *after == 'R')
            return false;
    }
    return true;
}

// An object found at the top level of the file.
struct TopObject
{
    qpdf_offset_t offset = 0; // of its "N G obj"
    long generation = 0;
    bool page = false;         // its dictionary says /Type /Page
    bool objectStream = false; // /Type /ObjStm
};

// An object found inside an object stream.
struct StreamedObject
{
    long stream = 0;            // the object stream's number
    long index = 0;             // its place in the stream
    qpdf_offset_t position = 0; // the stream's offset: the later one wins
    bool page = false;
};

struct Found
{
    std::map<long, TopObject> objects; // the last of each number
    std::map<long, StreamedObject> streamed;
    qpdf_offset_t trailer = -1;    // just after the last "trailer"
    qpdf_offset_t xrefStream = -1; // the last cross-reference stream object
    // The last stream object whose dictionary names a /Root and a /Size: a
    // cross-reference stream whose /Type is lost.
    qpdf_offset_t rootStream = -1;
    long catalog = -1; // the last catalogue's number
    long catalogGeneration = 0;
    qpdf_offset_t catalogAt = -1; // where it is, or the object stream holding it
    bool streamsUnread = false;   // an object stream could not be decoded
};

// Looks at the object whose "obj" ends at `objEnd`: notes its type and
// returns where the scan goes on (after its "endstream" or "endobj"), or -1
// to go on at the next line.
qpdf_offset_t PassObject(InputSource& source, qpdf_offset_t objEnd, qpdf_offset_t length,
                         long number, long generation, qpdf_offset_t start, Found& found)
{
    // The object ends before the next one starts: looking no further than
    // the next "obj" keeps a file of nothing but object headers from
    // costing a full peek per line. A short peek does for most objects.
    char peek[kObjectPeek];
    const char* end = peek;
    const char* stream = peek;
    const char* endobj = peek;
    for (std::size_t size : {kFirstPeek, kObjectPeek})
    {
        source.seek(objEnd, SEEK_SET);
        const std::size_t got = source.read(peek, size);
        end = FindKeyword(peek, peek + got, "obj");
        stream = FindKeyword(peek, end, "stream");
        endobj = FindKeyword(peek, end, "endobj");
        if (end != peek + got || stream != end || endobj != end || got < size)
            break;
    }
    const char* const dictionaryEnd = stream < endobj ? stream : endobj;
    if (HasType(peek, dictionaryEnd, "/XRef"))
        found.xrefStream = start;
    else if (stream < endobj && FindName(peek, dictionaryEnd, "/Root") != dictionaryEnd &&
             FindName(peek, dictionaryEnd, "/Size") != dictionaryEnd)
        found.rootStream = start;
    if (HasType(peek, dictionaryEnd, "/Catalog"))
    {
        found.catalog = number;
        found.catalogGeneration = generation;
        found.catalogAt = start;
    }
    TopObject& object = found.objects[number];
    object.page = HasType(peek, dictionaryEnd, "/Page");
    object.objectStream = HasType(peek, dictionaryEnd, "/ObjStm");
    if (endobj < stream)
        return objEnd + (endobj - peek) + 6;
    long streamLength = 0;
    if (stream == end || !DirectLength(peek, stream, streamLength))
        return -1;
    qpdf_offset_t data = objEnd + (stream - peek) + 6;
    const char* at = stream + 6;
    if (at != end && *at == '\r')
        ++at, ++data;
    if (at != end && *at == '\n')
        ++data;
    const qpdf_offset_t after = data + streamLength;
    if (after < data || after >= length)
        return -1;
    char tail[32];
    source.seek(after, SEEK_SET);
    const std::size_t tailGot = source.read(tail, sizeof tail);
    const char* p = tail;
    SkipSpaces(p, tail + tailGot);
    if (!KeywordAt(p, tail + tailGot, "endstream"))
        return -1;
    return after + (p - tail) + 9;
}

Found Scan(InputSource& source, qpdf_offset_t length)
{
    Found found;
    qpdf_offset_t at = 0;
    while (at < length)
    {
        char line[kLinePeek];
        source.seek(at, SEEK_SET);
        const std::size_t got = source.read(line, sizeof line);
        const char* const end = line + got;
        const char* p = line;
        SkipSpaces(p, end);
        const qpdf_offset_t start = at + (p - line);
        long number = 0;
        long generation = 0;
        qpdf_offset_t next = -1;
        if (ReadNumber(line, end, p, number))
        {
            SkipSpaces(p, end);
            if (ReadNumber(line, end, p, generation))
            {
                SkipSpaces(p, end);
                if (KeywordAt(p, end, "obj") && number > 0 && number <= kMaxObjectNumber &&
                    generation <= kMaxGeneration)
                {
                    found.objects[number] = {start, generation, false, false};
                    next = PassObject(source, at + (p - line) + 3, length, number, generation,
                                      start, found);
                }
            }
        }
        else if (KeywordAt(p, end, "trailer"))
        {
            found.trailer = at + (p - line) + 7;
        }
        if (next > at)
        {
            at = next;
            continue;
        }
        source.seek(at, SEEK_SET);
        source.findAndSkipNextEOL();
        const qpdf_offset_t following = source.tell();
        if (following <= at)
            break;
        at = following;
    }
    return found;
}

// The dictionary at `offset` (a trailer's, or a stream object's when
// `object` is true), read by qpdf's parser; null when there is none.
QPDFObjectHandle ReadDictionary(const std::shared_ptr<InputSource>& shared, QPDF& scratch,
                                qpdf_offset_t offset, bool object)
{
    shared->seek(offset, SEEK_SET);
    QPDFTokenizer tokenizer;
    if (object && !(tokenizer.readToken(shared, "rebuild", true).isInteger() &&
                    tokenizer.readToken(shared, "rebuild", true).isInteger() &&
                    tokenizer.readToken(shared, "rebuild", true).isWord("obj")))
        return QPDFObjectHandle::newNull();
    bool empty = false;
    QPDFObjectHandle dictionary =
        QPDFObjectHandle::parse(shared, "rebuild", tokenizer, empty, nullptr, &scratch);
    return dictionary.isDictionary() ? dictionary : QPDFObjectHandle::newNull();
}

// Whether `dictionary` has `key`. qpdf's hasKey() resolves a reference to
// see whether it is null, and nothing resolves in our scratch document.
bool Present(QPDFObjectHandle dictionary, const char* key)
{
    QPDFObjectHandle value = dictionary.getKey(key);
    return value.isIndirect() || !value.isNull();
}

// Reads "N G obj" at the source's position.
bool ObjectHeader(const std::shared_ptr<InputSource>& shared, QPDFTokenizer& tokenizer)
{
    return tokenizer.readToken(shared, "rebuild", true).isInteger() &&
           tokenizer.readToken(shared, "rebuild", true).isInteger() &&
           tokenizer.readToken(shared, "rebuild", true).isWord("obj");
}

// The length of a stream: its /Length, or the integer object it names,
// read where the scan found that object. -1 when there is none.
long long StreamLength(const std::shared_ptr<InputSource>& shared, const Found& found,
                       QPDFObjectHandle length)
{
    if (!length.isIndirect())
        return length.isInteger() ? length.getIntValue() : -1;
    const auto object = found.objects.find(static_cast<long>(length.getObjectID()));
    if (object == found.objects.end())
        return -1;
    shared->seek(object->second.offset, SEEK_SET);
    QPDFTokenizer tokenizer;
    if (!ObjectHeader(shared, tokenizer))
        return -1;
    const QPDFTokenizer::Token value = tokenizer.readToken(shared, "rebuild", true);
    return value.isInteger() ? QUtil::string_to_ll(value.getValue().c_str()) : -1;
}

// Skips the spaces at `at` and reads a number of up to nine digits.
bool NextNumber(const char*& at, const char* end, long& value)
{
    SkipSpaces(at, end);
    return ReadNumber(at, end, at, value);
}

// Decodes the object stream `number` found at `offset` and notes the
// objects it holds. False when it cannot be read or decoded within the
// budget, or holds fewer objects than it says: some of them stay unknown.
bool ReadObjectStream(const std::shared_ptr<InputSource>& shared, qpdf_offset_t length, long number,
                      qpdf_offset_t offset, Found& found)
{
    // A document of its own, so that what one stream holds is gone with it.
    QPDF scratch;
    SilenceQpdf(scratch);
    scratch.emptyPDF();
    shared->seek(offset, SEEK_SET);
    QPDFTokenizer tokenizer;
    if (!ObjectHeader(shared, tokenizer))
        return false;
    bool empty = false;
    QPDFObjectHandle dictionary =
        QPDFObjectHandle::parse(shared, "rebuild", tokenizer, empty, nullptr, &scratch);
    if (!dictionary.isDictionary() ||
        !tokenizer.readToken(shared, "rebuild", true).isWord("stream"))
        return false;
    char eol[2] = {0, 0};
    qpdf_offset_t data = shared->tell();
    shared->read(eol, sizeof eol);
    data += eol[0] == '\r' ? (eol[1] == '\n' ? 2 : 1) : eol[0] == '\n' ? 1 : 0;
    const long long raw = StreamLength(shared, found, dictionary.getKey("/Length"));
    QPDFObjectHandle n = dictionary.getKey("/N");
    QPDFObjectHandle first = dictionary.getKey("/First");
    if (raw < 0 || raw > length - data || !n.isInteger() || !first.isInteger() ||
        n.getIntValue() < 0 ||
        n.getIntValue() > kMaxStreamObjects - static_cast<long long>(found.streamed.size()) ||
        first.getIntValue() < 0)
        return false;
    if (PdfDecodeBudget::Left() < kKeptForQpdf + static_cast<std::uint64_t>(raw))
        return false;
    std::string bytes(static_cast<std::size_t>(raw), '\0');
    shared->seek(data, SEEK_SET);
    if (shared->read(bytes.data(), bytes.size()) != bytes.size())
        return false;
    std::shared_ptr<Buffer> decoded;
    try
    {
        QPDFObjectHandle stream = QPDFObjectHandle::newStream(&scratch, std::move(bytes));
        dictionary.replaceKey("/Length", QPDFObjectHandle::newInteger(raw));
        stream.replaceDict(dictionary);
        decoded = stream.getStreamData(qpdf_dl_generalized);
    }
    catch (const std::exception&)
    {
        return false;
    }
    if (!decoded)
        return false;
    const char* const begin = reinterpret_cast<const char*>(decoded->getBuffer());
    const char* const end = begin + decoded->getSize();
    const long long firstOffset = first.getIntValue();
    if (firstOffset > end - begin)
        return false;
    // Its offsets: pairs of object number and offset after /First.
    struct Held
    {
        long offset;
        long number;
        long index;
    };
    std::vector<Held> held;
    const char* at = begin;
    const char* const table = begin + firstOffset;
    for (long long i = 0; i < n.getIntValue(); ++i)
    {
        long object = 0;
        long place = 0;
        if (!NextNumber(at, table, object) || !NextNumber(at, table, place))
            return false;
        if (object > 0 && object <= kMaxObjectNumber && place <= end - table)
            held.push_back({place, object, static_cast<long>(i)});
    }
    // Each object runs to where the next one (by offset) starts.
    std::vector<long> starts;
    for (const auto& object : held)
        starts.push_back(object.offset);
    std::sort(starts.begin(), starts.end());
    for (std::size_t i = 0; i < held.size(); ++i)
    {
        const auto next = std::upper_bound(starts.begin(), starts.end(), held[i].offset);
        const char* const objectEnd = next == starts.end() ? end : table + *next;
        const char* const objectStart = table + held[i].offset;
        StreamedObject object{number, held[i].index, offset,
                              HasType(objectStart, objectEnd, "/Page")};
        auto [entry, added] = found.streamed.emplace(held[i].number, object);
        if (!added && entry->second.position <= offset)
            entry->second = object;
        if (offset >= found.catalogAt && HasType(objectStart, objectEnd, "/Catalog"))
        {
            found.catalog = held[i].number;
            found.catalogGeneration = 0;
            found.catalogAt = offset;
        }
    }
    return held.size() == static_cast<std::size_t>(n.getIntValue());
}

// Decodes every object stream found, as long as the budget leaves qpdf
// enough to decode them again and there are no more than kMaxObjectStreams.
void ReadObjectStreams(const std::shared_ptr<InputSource>& shared, qpdf_offset_t length,
                       Found& found)
{
    int streams = 0;
    for (const auto& [number, object] : found.objects)
        if (object.objectStream &&
            (++streams > kMaxObjectStreams ||
             !ReadObjectStream(shared, length, number, object.offset, found)))
            found.streamsUnread = true;
}

// Appends one entry of a cross-reference stream of /W [1 8 4].
void AppendEntry(std::string& data, int type, std::uint64_t second, std::uint32_t third)
{
    data += static_cast<char>(type);
    for (int shift = 56; shift >= 0; shift -= 8)
        data += static_cast<char>((second >> shift) & 0xff);
    for (int shift = 24; shift >= 0; shift -= 8)
        data += static_cast<char>((third >> shift) & 0xff);
}
} // namespace

Rebuild RebuildCrossReference(InputSource& source, const std::shared_ptr<InputSource>& shared,
                              qpdf_offset_t length, std::string& section, std::int64_t& pageObjects)
{
    pageObjects = -1;
    Found found = Scan(source, length);
    if (found.objects.empty())
        return Rebuild::NothingFound;

    QPDF scratch; // holds what the dictionaries refer to; nothing is resolved
    SilenceQpdf(scratch);
    scratch.emptyPDF();
    QPDFObjectHandle keys = QPDFObjectHandle::newNull();
    if (found.trailer >= 0)
        keys = ReadDictionary(shared, scratch, found.trailer, false);
    if (!keys.isDictionary() && found.xrefStream >= 0)
        keys = ReadDictionary(shared, scratch, found.xrefStream, true);
    if (!keys.isDictionary() && found.rootStream >= 0)
        keys = ReadDictionary(shared, scratch, found.rootStream, true);

    std::string root;
    std::string trailer;
    // An encrypted file keeps its encryption dictionary and /ID, which qpdf
    // needs to read it; its object streams cannot be decoded here, and the
    // last cross-reference stream (/Prev) lists what they hold.
    bool encrypted = false;
    if (keys.isDictionary())
    {
        encrypted = Present(keys, "/Encrypt");
        if (encrypted && !Present(keys, "/ID"))
            return Rebuild::LeftToQpdf;
        if (keys.getKey("/Root").isIndirect())
            root = keys.getKey("/Root").unparse();
        for (const char* key : {"/Info", "/ID", "/Encrypt"})
            if (Present(keys, key))
                trailer += std::string(" ") + key + " " + keys.getKey(key).unparse();
    }
    // Object streams are read once the file is known not to be encrypted:
    // what they hold could not be decoded without the key.
    if (encrypted)
        found.streamsUnread = true;
    else
        ReadObjectStreams(shared, length, found);
    if (root.empty() && found.catalog > 0)
        root = std::to_string(found.catalog) + " " + std::to_string(found.catalogGeneration) + " R";
    if (root.empty())
        return found.trailer >= 0 ? Rebuild::LeftToQpdf : Rebuild::NothingFound;
    // The last cross-reference stream still lists what was not found here
    // (an object stream that could not be decoded, a dictionary too long
    // for the scan to see its type), behind the entries of this section.
    if (found.xrefStream >= 0)
        trailer += " /Prev " + std::to_string(found.xrefStream);

    // The object of each number is the last one found: at the top level, or
    // in the last object stream that holds it.
    struct Entry
    {
        int type;
        std::uint64_t second;
        std::uint32_t third;
        bool page;
    };
    std::map<long, Entry> entries;
    for (const auto& [number, object] : found.objects)
        entries[number] = {1, static_cast<std::uint64_t>(object.offset),
                           static_cast<std::uint32_t>(object.generation), object.page};
    for (const auto& [number, object] : found.streamed)
    {
        const auto top = found.objects.find(number);
        if (top == found.objects.end() || top->second.offset < object.position)
            entries[number] = {2, static_cast<std::uint64_t>(object.stream),
                               static_cast<std::uint32_t>(object.index), object.page};
    }
    if (!found.streamsUnread)
    {
        pageObjects = 0;
        for (const auto& entry : entries)
            pageObjects += entry.second.page ? 1 : 0;
    }

    // A cross-reference stream (object streams need one) of its own number,
    // just after the last, appended after a line end.
    const long self = entries.rbegin()->first + 1;
    entries[self] = {1, static_cast<std::uint64_t>(length + 1), 0, false};
    entries[0] = {0, 0, 65535, false};
    std::string data;
    std::string index;
    for (auto run = entries.begin(); run != entries.end();)
    {
        auto end = run;
        long count = 0;
        while (end != entries.end() && end->first == run->first + count)
            ++end, ++count;
        index += " " + std::to_string(run->first) + " " + std::to_string(count);
        for (; run != end; ++run)
            AppendEntry(data, run->second.type, run->second.second, run->second.third);
    }
    section = "\n" + std::to_string(self) + " 0 obj\n<< /Type /XRef /Size " +
              std::to_string(self + 1) + " /W [1 8 4] /Index [" + index + " ] /Root " + root +
              trailer + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
              "\nendstream\nendobj\nstartxref\n" + std::to_string(length + 1) + "\n%%EOF\n";
    return Rebuild::Rebuilt;
}
